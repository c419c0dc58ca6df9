#include "RubyCopier.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <string>

#include "Background.h"
#include "TextBridge.h"
#include "results/RubyHtml.h"

RubyCopier::RubyCopier(QPlainTextEdit* result, QObject* parent)
    : QObject(parent), result_(result) {
  setObjectName(QStringLiteral("RubyCopier"));
}

void RubyCopier::CopyAsRuby() {
  // The text is taken now; the HTML of a large result takes a while and is
  // built off the window's thread.
  const QString text = MemoText(result_);
  const int generation = ++copyGeneration_;
  RunInBackground(
      this,
      [text] {
        return QStringLiteral("<meta charset=\"utf-8\">") +
               QString::fromStdU16String(lanterwick::RubyHtml(Utf16View(text)));
      },
      [this, generation, text](const QString& html) {
        if (generation != copyGeneration_) return;  // a later copy won
        auto* data = new QMimeData;
        data->setHtml(html);
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
        emit RubyCopied();
      });
}
