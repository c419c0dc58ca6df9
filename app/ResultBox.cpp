/*
 * Writes a run's output into the memo, marks unsure groups by a character property on their "(",
 * and writes readings into groups, each request as one undo step. A run turns undo off, so edits
 * written through the box meanwhile are kept in runEdits_ and replayed with undo on when EndRun is
 * called; BeginRun, then Append, then EndRun is the order this needs. writing_ is set around the
 * box's own writes so the contentsChange handler only reacts to other edits. The search for
 * unsettled readings runs in time slices through the highlighter, driven by a zero-interval timer.
 */
#include "ResultBox.h"

#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "FileCommands.h"
#include "LineSlice.h"
#include "PasteEdit.h"
#include "ReadingPicker.h"
#include "ResultCleanUp.h"
#include "TextBridge.h"
#include "TimeSlice.h"

namespace {

// Compared with the status bar's message so that only this message, never someone else's, is
// cleared.
const QString kSearching = QStringLiteral("正在查找待定的读音…");

// Merging the format changes just the mark on the one character at `position` and keeps its other
// formatting.
void SetMark(QTextCursor& cursor, int position, bool marked) {
  cursor.setPosition(position);
  cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setProperty(kUnsureMark, marked);
  cursor.mergeCharFormat(format);
}

// MarkedIn walks fragments in document order, so its positions are ascending and a binary search
// is valid.
bool IsMarked(const QTextDocument* document, int position) {
  const std::vector<int> marks = MarkedIn(document->findBlock(position));
  return std::binary_search(marks.begin(), marks.end(), position);
}

}  // namespace

std::vector<int> MarkedIn(const QTextBlock& block) {
  std::vector<int> marks;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.charFormat().boolProperty(kUnsureMark)) continue;
    // Only a "(" carries a mark; text typed after one takes its format.
    const QString text = fragment.text();
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text.at(i) == QLatin1Char('('))
        marks.push_back(fragment.position() + static_cast<int>(i));
  }
  return marks;
}

// When the slice's text begins before this block (Begin above 0) or ends after it, the marks of
// the block before or after are added, in that order, so the result stays ascending.
std::vector<int> SliceMarks(const QTextBlock& block, const LineSlice& slice) {
  std::vector<int> marks;
  if (slice.Begin() > 0) marks = MarkedIn(block.previous());
  const std::vector<int> own = MarkedIn(block);
  marks.insert(marks.end(), own.begin(), own.end());
  if (slice.End() < slice.Text().size()) {
    const std::vector<int> next = MarkedIn(block.next());
    marks.insert(marks.end(), next.begin(), next.end());
  }
  return marks;
}

ResultBox::ResultBox(
    PasteEdit* memo, QStatusBar* status,
    std::function<lanterwick::ReadingList(char32_t)> tableReadings,
    QObject* parent)
    : QObject(parent),
      memo_(memo),
      status_(status),
      highlighter_(new UnsettledHighlighter(memo)),
      cleanUp_(new ResultCleanUp(memo, this)),
      picker_(new ReadingPicker(this, std::move(tableReadings))) {
  setObjectName(QStringLiteral("ResultBox"));
  // Emitted at each start and finish of a paste or a clean-up, so listeners can follow IsHeld.
  const auto held = [this] { emit HeldChanged(IsHeld()); };
  connect(memo_, &PasteEdit::PasteStarted, this, held);
  connect(memo_, &PasteEdit::PasteFinished, this, held);
  connect(cleanUp_, &ResultCleanUp::Started, this, held);
  connect(cleanUp_, &ResultCleanUp::Finished, this, held);

  // The box's own writes keep runEdits_, which EndRun still needs; any other edit makes their
  // recorded positions stale.
  connect(memo_->document(), &QTextDocument::contentsChange, this, [this] {
    if (writing_) return;
    // Positions recorded before this edit no longer hold.
    runEdits_.clear();
    StopSearch();
  });
  // A zero-interval single shot lets the event loop run between slices, each limited to
  // kTimeSliceMs.
  searchTimer_.setSingleShot(true);
  searchTimer_.setInterval(0);
  connect(&searchTimer_, &QTimer::timeout, this,
          [this] { ContinueSearch(kTimeSliceMs); });
}

bool ResultBox::IsHeld() const {
  return memo_->isReadOnly() || memo_->IsPasting() || cleanUp_->IsBusy();
}

QString ResultBox::Unfinished() const {
  if (running_) return QStringLiteral("查询尚未完成");
  if (IsHeld()) return QStringLiteral("结果正在写入");
  return {};
}

void ResultBox::Refused() {
  status_->showMessage(QStringLiteral("结果正在写入，请稍后再改"),
                       FileCommands::kMessageMs);
}

// Ending a previous run first replays its recorded edits before the memo is cleared.
void ResultBox::BeginRun() {
  EndRun();
  cleanUp_->Cancel();
  memo_->AbandonPaste();
  // The run appends piece by piece; undo would record every piece and could
  // take back part of the run.
  memo_->document()->setUndoRedoEnabled(false);
  memo_->clear();
  running_ = true;
}

void ResultBox::Append(const MemoPiece& piece) {
  // Always at the end of whatever the memo holds, so that edits made with
  // the tools during a run leave the rest of the run's output intact.
  writing_ = true;
  QTextCursor end(memo_->document());
  end.movePosition(QTextCursor::End);
  const int at = end.position();
  end.beginEditBlock();
  InsertMemoPiece(end, piece);
  for (const int position : MarkPositions(piece, at))
    SetMark(end, position, true);
  end.endEditBlock();
  writing_ = false;
}

// Each recorded edit is first taken back, newest first, with undo off, then applied again with
// undo on. Edits marked withPrevious join the step before: edits A, B (withPrevious) and C give
// two undo steps, {A, B} and {C}.
void ResultBox::EndRun() {
  if (!running_) return;
  running_ = false;
  // The edits written through the box meanwhile are taken back and written
  // again with undo on, so that each is one undo step as it promised.
  writing_ = true;
  for (auto it = runEdits_.rbegin(); it != runEdits_.rend(); ++it)
    Apply(*it, false);
  memo_->document()->setUndoRedoEnabled(true);
  for (std::size_t k = 0; k < runEdits_.size();) {
    QTextCursor step(memo_->document());
    step.beginEditBlock();
    do {
      Apply(runEdits_[k], true);
      ++k;
    } while (k < runEdits_.size() && runEdits_[k].withPrevious);
    step.endEditBlock();
  }
  writing_ = false;
  runEdits_.clear();
}

// Backward swaps before and after, so the same edit both undoes and redoes. The mark is cleared
// before a forward write and restored after a backward one; it sits at the "(", which is before
// edit.from, so the text change does not move it.
void ResultBox::Apply(const Edit& edit, bool forward) {
  const QString& from = forward ? edit.before : edit.after;
  const QString& to = forward ? edit.after : edit.before;
  QTextCursor cursor(memo_->document());
  cursor.beginEditBlock();
  if (edit.unmark >= 0 && forward) SetMark(cursor, edit.unmark, false);
  if (from != to) {
    cursor.setPosition(edit.from);
    cursor.setPosition(edit.from + static_cast<int>(from.size()),
                       QTextCursor::KeepAnchor);
    // An empty format keeps the new text from taking the mark of the "(" before it.
    cursor.insertText(to, QTextCharFormat());
  }
  if (edit.unmark >= 0 && !forward) SetMark(cursor, edit.unmark, true);
  cursor.endEditBlock();
}

// Outside a run, undo is on and the edit is already its own step, so nothing is kept. Dropping all
// recorded edits leaves them out of the replay in EndRun, so they end up without undo steps.
void ResultBox::Record(const Edit& edit) {
  if (!running_) return;
  // Text across a block break cannot be written back as it was.
  if (edit.before.contains(QChar::ParagraphSeparator)) {
    runEdits_.clear();
    return;
  }
  runEdits_.push_back(edit);
}

bool ResultBox::WriteOverSelection(const QString& text) {
  if (IsHeld()) {
    Refused();
    return false;
  }
  QTextCursor cursor = memo_->textCursor();
  Edit edit;
  edit.from = cursor.selectionStart();
  // selectedText gives a block break as U+2029, which Record checks for.
  edit.before = cursor.selectedText();
  edit.after = text;
  writing_ = true;
  Apply(edit, true);
  writing_ = false;
  Record(edit);
  cursor.setPosition(edit.from + static_cast<int>(text.size()));
  memo_->setTextCursor(cursor);
  return true;
}

bool ResultBox::WriteReading(int open, int close, const QString& reading) {
  return WriteReadings({{open, close, reading}});
}

// `caret` starts after the ")" of the last group in the document and grows by each group's change
// in length, since every write before it shifts it. With groups (10, 13) and (2, 5), caret starts
// at 14; writing "xyz" over the two units 11–12 makes it 15.
bool ResultBox::WriteReadings(std::vector<GroupReading> groups) {
  if (IsHeld()) {
    Refused();
    return false;
  }
  if (groups.empty()) return true;
  // From the last group back, so that the positions before each stay true.
  std::sort(groups.begin(), groups.end(),
            [](const GroupReading& a, const GroupReading& b) {
              return a.open > b.open;
            });
  QTextCursor step(memo_->document());
  step.beginEditBlock();
  writing_ = true;
  bool first = true;
  bool changed = false;
  int caret = -1;  // after the last group, once those before it are written
  for (const GroupReading& group : groups) {
    QTextCursor contents(memo_->document());
    contents.setPosition(group.open + 1);
    contents.setPosition(group.close, QTextCursor::KeepAnchor);
    Edit edit;
    edit.from = group.open + 1;
    edit.before = contents.selectedText();
    edit.after = group.reading;
    if (IsMarked(memo_->document(), group.open)) edit.unmark = group.open;
    const int grown = static_cast<int>(edit.after.size() - edit.before.size());
    if (caret < 0) caret = group.close + 1;
    caret += grown;
    // A group whose reading is already alone and unmarked needs no write and adds no step.
    if (edit.before == edit.after && edit.unmark < 0) continue;
    Apply(edit, true);
    // Every write after the first is replayed in the same step as it, keeping the request one undo
    // step after a run.
    edit.withPrevious = !first;
    first = false;
    // Clearing only a mark leaves `changed` false, so the caret is not moved.
    changed = changed || grown != 0 || edit.before != edit.after;
    Record(edit);
  }
  // The document tells of the change as the step ends: still ours.
  step.endEditBlock();
  writing_ = false;
  if (changed) {
    // The caret after the group, so that F3 goes on from here.
    QTextCursor cursor(memo_->document());
    cursor.setPosition(caret);
    memo_->setTextCursor(cursor);
  }
  return true;
}

// All marks go in one edit block, so they form a single undo step.
void ResultBox::MarkGroups(const std::vector<int>& positions) {
  if (positions.empty()) return;
  QTextCursor cursor(memo_->document());
  cursor.beginEditBlock();
  for (const int position : positions) SetMark(cursor, position, true);
  cursor.endEditBlock();
}

std::vector<int> ResultBox::MarkedGroups() const {
  std::vector<int> marks;
  for (QTextBlock block = memo_->document()->firstBlock(); block.isValid();
       block = block.next()) {
    const std::vector<int> own = MarkedIn(block);
    marks.insert(marks.end(), own.begin(), own.end());
  }
  return marks;
}

// Searching forward from the selection's end, and backward from its start, keeps a group that is
// already selected from being found again.
void ResultBox::GoToUnsettled(bool backward) {
  StopSearch();
  const QTextCursor current = memo_->textCursor();
  const int from = backward ? current.selectionStart() : current.selectionEnd();
  search_ = highlighter_->StartSearch(from, backward);
  searching_ = true;
  // The first slice gets kSearchAtOnceMs so a nearby find can land at once; later slices come from
  // the timer.
  ContinueSearch(kSearchAtOnceMs);
}

void ResultBox::ContinueSearch(int budgetMs) {
  if (!searching_) return;
  // Continue returns false when its budget runs out before the search ends; the message is shown
  // only once and the timer schedules the next slice.
  if (!highlighter_->Continue(search_, budgetMs)) {
    if (status_->currentMessage() != kSearching)
      status_->showMessage(kSearching);
    searchTimer_.start();
    return;
  }
  searching_ = false;
  // The search is reset as its result is taken; `found` holds the start and length of what it
  // found.
  const auto found = std::exchange(search_, {}).found;
  if (!found) {
    status_->showMessage(QStringLiteral("没有待定的读音"),
                         FileCommands::kMessageMs);
    emit SearchFinished(false);
    return;
  }
  if (status_->currentMessage() == kSearching) status_->clearMessage();
  QTextCursor cursor(memo_->document());
  cursor.setPosition(found->first);
  cursor.setPosition(found->first + found->second, QTextCursor::KeepAnchor);
  memo_->setTextCursor(cursor);
  memo_->ensureCursorVisible();
  memo_->setFocus(Qt::ShortcutFocusReason);
  emit SearchFinished(true);
}

// Does nothing when no search runs; it also takes down the searching message if it is still
// showing.
void ResultBox::StopSearch() {
  if (!searching_) return;
  searching_ = false;
  searchTimer_.stop();
  search_ = {};
  if (status_->currentMessage() == kSearching) status_->clearMessage();
}
