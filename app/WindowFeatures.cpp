#include "WindowFeatures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextCursor>
#include <QWidget>
#include <string>

#include "Background.h"
#include "FileCommands.h"
#include "ReadingPicker.h"
#include "TextBridge.h"
#include "UnsettledHighlighter.h"
#include "results/RubyHtml.h"

WindowFeatures::WindowFeatures(
    QWidget* window, PasteEdit* input, QPlainTextEdit* result,
    QStatusBar* status,
    std::function<lanterwick::ReadingList(char32_t)> tableReadings)
    : QObject(window),
      window_(window),
      result_(result),
      status_(status),
      highlighter_(new UnsettledHighlighter(result)),
      files_(new FileCommands(window, input, result, status)) {
  setObjectName(QStringLiteral("WindowFeatures"));

  QAction* open = AddAction("OpenFile", QStringLiteral("打开文本文件…"),
                            QKeySequence::Open);
  connect(open, &QAction::triggered, files_, &FileCommands::Open);
  QAction* save =
      AddAction("SaveResult", QStringLiteral("保存结果…"), QKeySequence::Save);
  connect(save, &QAction::triggered, files_, &FileCommands::Save);
  QAction* next =
      AddAction("NextUnsettled", QStringLiteral("下一个待定读音"), Qt::Key_F3);
  connect(next, &QAction::triggered, this, [this] { GoToUnsettled(false); });
  QAction* previous =
      AddAction("PreviousUnsettled", QStringLiteral("上一个待定读音"),
                QKeySequence(Qt::SHIFT | Qt::Key_F3));
  connect(previous, &QAction::triggered, this, [this] { GoToUnsettled(true); });
  QAction* ruby = AddAction("CopyAsRuby", QStringLiteral("复制为注音 HTML"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  connect(ruby, &QAction::triggered, this, &WindowFeatures::CopyAsRuby);

  picker_ = new ReadingPicker(result, {ruby, next}, std::move(tableReadings));
  connect(picker_, &ReadingPicker::ReadingChosen, highlighter_,
          &UnsettledHighlighter::UnmarkGroup);
}

QAction* WindowFeatures::AddAction(const char* name, const QString& text,
                                   const QKeySequence& keys) {
  auto* action = new QAction(text, window_);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  window_->addAction(action);
  return action;
}

void WindowFeatures::GoToUnsettled(bool backward) {
  const QTextCursor current = result_->textCursor();
  const int from = backward ? current.selectionStart() : current.selectionEnd();
  const auto found = highlighter_->Find(from, backward);
  if (!found) {
    status_->showMessage(QStringLiteral("没有待定的读音"),
                         FileCommands::kMessageMs);
    return;
  }
  QTextCursor cursor(result_->document());
  cursor.setPosition(found->first);
  cursor.setPosition(found->first + found->second, QTextCursor::KeepAnchor);
  result_->setTextCursor(cursor);
  result_->ensureCursorVisible();
  result_->setFocus(Qt::ShortcutFocusReason);
}

void WindowFeatures::CopyAsRuby() {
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
