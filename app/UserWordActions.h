// The user's word list in the window: "记住这个读音…" in the result's
// reading menu, "我的词表…" (Ctrl+Shift+W, also in that menu), and the words
// each "查询" starts with.
#pragma once

#include <QObject>
#include <memory>

#include "ReadingPicker.h"

class QAction;
class QStatusBar;
class QWidget;
class UserWordStore;

namespace lanterwick {
class DBList;
class UserWords;
}  // namespace lanterwick

class UserWordActions : public QObject {
  Q_OBJECT

 public:
  // `path` empty: the default list.
  UserWordActions(QWidget* window, ReadingPicker* picker, QStatusBar* status,
                  const lanterwick::DBList& table, const QString& path = {});
  ~UserWordActions() override;

  // The list as the file has it now, for the next run; null when empty.
  // The status bar says so when lines were skipped or the file is unreadable.
  const lanterwick::UserWords* ForNextRun();
  UserWordStore& Store() { return *store_; }
  QAction* ListAction() const { return list_; }

  // Opens the word-list dialog.
  void ShowList();
  // Opens "记住这个读音" for a group; OK adds the entry and settles it.
  void Remember(const ReadingPicker::LineAtGroup& line);

 private:
  static constexpr int kProblemMessageMs = 10000;

  QWidget* window_;
  ReadingPicker* picker_;
  QStatusBar* status_;
  const lanterwick::DBList& table_;
  std::unique_ptr<UserWordStore> store_;
  QAction* list_;
};
