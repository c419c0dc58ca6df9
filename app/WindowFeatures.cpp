/*
 * Builds the extras around the result box: a highlighter, file commands and printing helper, five
 * window-wide shortcut actions, and a reading picker that is handed some of those actions. Copying
 * as ruby runs in three steps: CopyAsRuby starts a DocumentReader on the result, its Read signal
 * calls BuildRubyHtml, and the HTML is built on a worker before it lands on the clipboard.
 * copyGeneration_ makes sure only the latest of overlapping copies reaches the clipboard. A
 * reading chosen in the picker is passed to the highlighter.
 */
#include "WindowFeatures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "Background.h"
#include "DocumentReader.h"
#include "FileCommands.h"
#include "PrintPages.h"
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
      files_(new FileCommands(window, input, result, status)),
      printing_(new PrintPages(window, result, status)) {
  setObjectName(QStringLiteral("WindowFeatures"));

  // Each action is created through AddAction, so its shortcut works anywhere in the window.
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

  rubyReader_ = new DocumentReader(this);
  connect(rubyReader_, &DocumentReader::Read, this,
          &WindowFeatures::BuildRubyHtml);

  // Created after the actions and the printing helper, because it takes five of them (ruby, next,
  // and the three print actions) as it is built.
  picker_ =
      new ReadingPicker(result,
                        {ruby, next, printing_->PreviewAction(),
                         printing_->ExportAction(), printing_->OptionsAction()},
                        std::move(tableReadings));
  connect(picker_, &ReadingPicker::ReadingChosen, highlighter_,
          &UnsettledHighlighter::UnmarkGroup);
}

QAction* WindowFeatures::AddAction(const char* name, const QString& text,
                                   const QKeySequence& keys) {
  // Parented to the window and added to it; with Qt::WindowShortcut the key fires whichever child
  // widget has focus while the window is active.
  auto* action = new QAction(text, window_);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  window_->addAction(action);
  return action;
}

void WindowFeatures::GoToUnsettled(bool backward) {
  const QTextCursor current = result_->textCursor();
  // Going forward starts at the selection's end and going backward at its start, so a group that
  // is already selected is passed over and repeated F3 presses step on instead of reselecting it.
  const int from = backward ? current.selectionStart() : current.selectionEnd();
  const auto found = highlighter_->Find(from, backward);
  if (!found) {
    status_->showMessage(QStringLiteral("没有待定的读音"),
                         FileCommands::kMessageMs);
    return;
  }
  // found is (start, length): the anchor goes at the start and the cursor at start + length, which
  // selects the whole group.
  QTextCursor cursor(result_->document());
  cursor.setPosition(found->first);
  cursor.setPosition(found->first + found->second, QTextCursor::KeepAnchor);
  result_->setTextCursor(cursor);
  result_->ensureCursorVisible();
  result_->setFocus(Qt::ShortcutFocusReason);
}

void WindowFeatures::CopyAsRuby() {
  // The text is read a slice at a time, and the HTML built off the window's
  // thread: a large result would otherwise stall the window for seconds.
  // The HTML is UTF-8 written into a buffer of its exact size, so that the
  // copy needs little more than the text and the HTML themselves.
  status_->showMessage(QStringLiteral("正在复制为注音 HTML…"));
  rubyReader_->Start(result_);
}

void WindowFeatures::BuildRubyHtml(const QString& text, bool raw) {
  // Every call bumps the counter and the finishing callback compares against it. Suppose copies 1
  // and 2 are started and copy 1 ends after copy 2 began: 1 != 2, so copy 1 is dropped.
  const int generation = ++copyGeneration_;
  // One shared string is held by both the timer lambda and the worker lambda, so passing it on
  // copies no text.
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
          // sizeof counts the terminating NUL, which the HTML must not contain.
          const auto head = static_cast<qsizetype>(sizeof kHead - 1);
          // Sized exactly to head plus RubyHtmlUtf8Size and left unzeroed; WriteRubyHtmlUtf8 has
          // to fill every byte after the head.
          QByteArray html(head + static_cast<qsizetype>(
                                     lanterwick::RubyHtmlUtf8Size(units)),
                          Qt::Uninitialized);
          std::memcpy(html.data(), kHead, sizeof kHead - 1);
          lanterwick::WriteRubyHtmlUtf8(units, html.data() + head);
          // The text travels back with the HTML so the clipboard can offer a plain-text form too.
          return std::pair{*held, std::move(html)};
        },
        [this, generation](const std::pair<QString, QByteArray>& copy) {
          if (generation != copyGeneration_) return;  // a later copy won
          // setMimeData takes ownership of the QMimeData, so it is not deleted here.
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
