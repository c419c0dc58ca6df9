// The window's side of the user's word list: the default list file, read
// again before each "查询" when another program has changed it, and written
// atomically (QSaveFile), so that the command line reading it at the same
// moment sees the old list or the new one, never half. An edit goes in on
// top of the file as it is at that moment: what another program wrote
// meanwhile stays.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <vector>

#include "choice/UserWords.h"

class UserWordStore {
 public:
  // `path` empty: the default list, words.txt in AppDataLocation.
  explicit UserWordStore(const lanterwick::DBList& table, QString path = {});
  ~UserWordStore();

  static QString DefaultPath();
  const QString& Path() const { return path_; }

  // Reads the file again if it changed since it was last read; returns the
  // words for the next run, or null when the list is empty. What it
  // returns stays valid as long as the store.
  const lanterwick::UserWords* Refresh();

  // The entries as the list has them, a later one for a word replacing an
  // earlier one in its place. As of the last Refresh() or Apply().
  const std::vector<lanterwick::UserWord>& Entries() const { return entries_; }
  // The last reading's problems, one line each, for the user: why the file
  // could not be read, or the lines the list skipped.
  QStringList Problems() const {
    return readError_.isEmpty()
               ? problems_
               : QStringList{path_ + QStringLiteral("：") + readError_};
  }
  // A line for the status bar when the list as last read is not wholly in
  // use (lines skipped, or the file unreadable); empty when it is.
  QString ProblemSummary() const;

  // Puts `edits` in on top of the file as it is now and writes it; false,
  // with `error` set, when it cannot be written.
  bool Apply(std::span<const lanterwick::UserWordEdit> edits, QString* error);

 private:
  void Load(const QByteArray& bytes);

  const lanterwick::DBList& table_;
  QString path_;
  QByteArray loaded_;  // the bytes the entries come from
  bool everRead_ = false;
  std::vector<lanterwick::UserWord> entries_;
  QStringList problems_;
  std::size_t skipped_ = 0;       // lines the list skipped
  std::size_t firstSkipped_ = 0;  // the first of them, from 1; 0: none
  bool refused_ = false;          // the list was refused whole
  QString readError_;  // why the file, which is there, cannot be read
  // Every version built stays: a run on a worker thread may still hold an
  // earlier one. Lists change only when the user edits one.
  std::vector<std::unique_ptr<lanterwick::UserWords>> versions_;
};

// The bytes of a list file, at most one past the most a list may hold (so
// that the parser refuses a larger one); empty for a file that is not
// there. `reason` is set, in the window's words, for one that is there but
// cannot be read: a folder, a pipe or device, a read error.
QByteArray ReadWordListFile(const QString& path, QString* reason);

// A problem of a list in the window's words.
QString DescribeUserWordProblem(const lanterwick::UserWordProblem& problem);
