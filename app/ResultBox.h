// The result box and every change to its text: the run's output appended
// piece by piece, the clean-up tools, readings picked in place and vowels
// from the palette; the marks of the groups left unsure; going to the next
// group left to settle (F3). One rule says who may write when (IsHeld).
#pragma once

#include <QObject>
#include <QString>
#include <QTextFormat>
#include <QTimer>
#include <functional>
#include <vector>

#include "UnsettledHighlighter.h"
#include "pinyin/Readings.h"

class LineSlice;
class PasteEdit;
class QStatusBar;
class QTextBlock;
class QTextCursor;
class ReadingPicker;
class ResultCleanUp;
struct MemoPiece;

// A group the annotation chose by the per-character default alone is
// marked for a look. The mark is a property of the group's "(" in the
// document: it moves with edits, goes with the "(", and comes back with
// undo and redo as the text does.
inline constexpr int kUnsureMark = QTextFormat::UserProperty + 1;

// The marked positions of `block`, ascending.
std::vector<int> MarkedIn(const QTextBlock& block);
// The marked positions of the text of `slice`, a LineSlice of `block`.
std::vector<int> SliceMarks(const QTextBlock& block, const LineSlice& slice);

class ResultBox : public QObject {
  Q_OBJECT

 public:
  // `tableReadings` gives the table's readings of a character, for picking
  // among them where the result shows one.
  ResultBox(PasteEdit* memo, QStatusBar* status,
            std::function<lanterwick::ReadingList(char32_t)> tableReadings,
            QObject* parent);

  PasteEdit* Memo() const { return memo_; }
  UnsettledHighlighter* Highlighter() const { return highlighter_; }
  ReadingPicker* Picker() const { return picker_; }
  ResultCleanUp* CleanUp() const { return cleanUp_; }

  // Who may write when: a paste going in over several turns of the event
  // loop, and a clean-up (which holds the box read-only while it works),
  // own the text until they are done. The run's output waits for them
  // (HeldChanged), and the user's edits through the box are refused
  // meanwhile.
  bool IsHeld() const;
  // Why the text is not the whole result just now (a run, a paste or a
  // clean-up still writing it), or empty.
  QString Unfinished() const;

  // The run's output. BeginRun() empties the box. The output is not
  // recorded for undo; the readings and vowels written through the box
  // meanwhile are, once the run has ended.
  void BeginRun();
  void Append(const MemoPiece& piece);
  void EndRun();
  bool IsRunning() const { return running_; }

  // The user's edits through the box, one undo step each; false, with a
  // word in the status bar, while the box is held.
  bool WriteOverSelection(const QString& text);
  // Writes `reading` as the contents of the group whose "(" and ")" stand
  // at `open` and `close`, and takes its mark off; the caret goes after it.
  bool WriteReading(int open, int close, const QString& reading);
  // The same for several groups at once, one undo step for all; the caret
  // goes after the last of them.
  struct GroupReading {
    int open = 0, close = 0;
    QString reading;
  };
  bool WriteReadings(std::vector<GroupReading> groups);

  // Marks the groups that open at these positions (ascending).
  void MarkGroups(const std::vector<int>& positions);
  std::vector<int> MarkedGroups() const;

  // Selects the next (previous) group left to settle. A long search goes
  // on over several turns of the event loop; SearchFinished() tells when
  // it is done.
  void GoToUnsettled(bool backward);
  bool IsSearching() const { return searching_; }

  // How long F3 searches before it lets the window breathe.
  static constexpr int kSearchAtOnceMs = 25;

 signals:
  void HeldChanged(bool held);
  void SearchFinished(bool found);

 private:
  // One edit written through the box: [from, from + before.size()) became
  // `after`, and the mark on `unmark` (if not -1) went.
  struct Edit {
    int from = 0;
    QString before;
    QString after;
    int unmark = -1;
    bool withPrevious = false;  // one undo step with the edit before
  };
  void Apply(const Edit& edit, bool forward);
  void Record(const Edit& edit);
  void Refused();
  void ContinueSearch(int budgetMs);
  void StopSearch();

  PasteEdit* memo_;
  QStatusBar* status_;
  UnsettledHighlighter* highlighter_;
  ResultCleanUp* cleanUp_;
  ReadingPicker* picker_;

  bool running_ = false;
  bool writing_ = false;  // an edit of our own is going in
  // Edits written through the box during the run, written again once it
  // has ended so that undo takes them back; dropped when any other edit
  // came between.
  std::vector<Edit> runEdits_;

  UnsettledHighlighter::Search search_;
  bool searching_ = false;
  QTimer searchTimer_;
};
