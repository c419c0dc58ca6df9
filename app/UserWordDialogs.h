// The dialogs of the user's word list: remembering a reading from the
// result's menu ("记住这个读音…"), one entry (add, edit), and the whole list
// (search, add, edit, delete, import, export).
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

#include "choice/UserWords.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class UserWordStore;

// The entry a word and its readings, as typed, make; or why not.
std::optional<lanterwick::UserWord> ParseEntry(const QString& word,
                                               const QString& readings,
                                               QString* problem);
QString WordText(const std::u32string& word);
QString ReadingsText(const lanterwick::UserWord& entry);

// One entry: a word and one reading per character.
class WordEntryDialog : public QDialog {
  Q_OBJECT

 public:
  WordEntryDialog(QWidget* parent, const QString& title, const QString& word,
                  const QString& readings);
  const lanterwick::UserWord& Entry() const { return entry_; }
  void accept() override;

 protected:
  QLineEdit* word_;
  QLineEdit* readings_;
  QLabel* problem_;
  lanterwick::UserWord entry_;
};

// "记住这个读音…": the word around a group of the result, its extent one of
// the stretches of the line that hold the group's character, and the
// readings the result shows for them.
class RememberWordDialog : public WordEntryDialog {
  Q_OBJECT

 public:
  // `characters` and `readings`: the line, one entry a character;
  // `index`: the group's character; [begin, end): the word it is offered
  // in at first.
  RememberWordDialog(QWidget* parent, QStringList characters,
                     QStringList readings, int index, int begin, int end);

 private:
  void ShowStretch(int k);

  QStringList characters_, shown_;
  QComboBox* extent_;
  QList<QPair<int, int>> stretches_;
};

// The whole list: every entry, searchable; each change is written to the
// file at once and counts from the next "查询".
class UserWordsDialog : public QDialog {
  Q_OBJECT

 public:
  UserWordsDialog(QWidget* parent, UserWordStore& store);

 private:
  void Fill();
  void Filter(const QString& text);
  void Add();
  void EditSelected();
  void DeleteSelected();
  void Import();
  void Export();
  bool Write(std::span<const lanterwick::UserWordEdit> edits);
  int SelectedEntry() const;

  UserWordStore& store_;
  QLineEdit* search_;
  QTableWidget* table_;
  QLabel* status_;
};
