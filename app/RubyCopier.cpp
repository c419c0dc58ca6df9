#include "RubyCopier.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "Background.h"
#include "DocumentReader.h"
#include "FileCommands.h"
#include "TextBridge.h"
#include "results/RubyHtml.h"

RubyCopier::RubyCopier(QPlainTextEdit* result, QStatusBar* status,
                       QObject* parent)
    : QObject(parent),
      result_(result),
      status_(status),
      reader_(new DocumentReader(this)) {
  setObjectName(QStringLiteral("RubyCopier"));
  connect(reader_, &DocumentReader::Read, this, &RubyCopier::BuildRubyHtml);
}

void RubyCopier::CopyAsRuby() {
  // The text is read a slice at a time, and the HTML built off the window's
  // thread: a large result would otherwise stall the window for seconds.
  // The HTML is UTF-8 written into a buffer of its exact size, so that the
  // copy needs little more than the text and the HTML themselves.
  status_->showMessage(QStringLiteral("正在复制为注音 HTML…"));
  reader_->Start(result_);
}

void RubyCopier::BuildRubyHtml(const QString& text, bool raw) {
  const int generation = ++copyGeneration_;
  auto held = std::make_shared<QString>(text);
  // Started once the reader has let go of the text, so that the raw text
  // turns into the text where it stands, without a second copy.
  QTimer::singleShot(0, this, [this, held, raw, generation] {
    RunInBackground(
        this,
        [held, raw] {
          if (raw) TextOfRawTextInPlace(*held);
          const std::u16string_view units = Utf16View(*held);
          static constexpr char kHead[] = "<meta charset=\"utf-8\">";
          const auto head = static_cast<qsizetype>(sizeof kHead - 1);
          QByteArray html(head + static_cast<qsizetype>(
                                     lanterwick::RubyHtmlUtf8Size(units)),
                          Qt::Uninitialized);
          std::memcpy(html.data(), kHead, sizeof kHead - 1);
          lanterwick::WriteRubyHtmlUtf8(units, html.data() + head);
          return std::pair{*held, std::move(html)};
        },
        [this, generation](const std::pair<QString, QByteArray>& copy) {
          if (generation != copyGeneration_) return;  // a later copy won
          auto* data = new QMimeData;
          data->setData(QStringLiteral("text/html"), copy.second);
          data->setText(copy.first);
          QGuiApplication::clipboard()->setMimeData(data);
          status_->showMessage(QStringLiteral("已复制为注音 HTML"),
                               FileCommands::kMessageMs);
          emit RubyCopied();
        });
  });
}
