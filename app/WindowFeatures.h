// The window's additions around the result box: picking a reading in place,
// colouring what is left to settle (F3 / Shift+F3 go there), copying as
// ruby HTML (Ctrl+Shift+C), and opening (Ctrl+O, or a file dropped on the
// input box) and saving (Ctrl+S) text files, and printing (Ctrl+P, PDF).
#pragma once

#include <QObject>
#include <functional>

#include "pinyin/Readings.h"

class DocumentReader;
class FileCommands;
class PasteEdit;
class PrintPages;
class QAction;
class QPlainTextEdit;
class QStatusBar;
class QWidget;
class ReadingPicker;
class UnsettledHighlighter;

class WindowFeatures : public QObject {
  Q_OBJECT

 public:
  // `tableReadings` gives the table's readings of a character, for picking
  // among them where the result shows one.
  WindowFeatures(
      QWidget* window, PasteEdit* input, QPlainTextEdit* result,
      QStatusBar* status,
      std::function<lanterwick::ReadingList(char32_t)> tableReadings = {});

  UnsettledHighlighter* Highlighter() const { return highlighter_; }
  FileCommands* Files() const { return files_; }
  ReadingPicker* Picker() const { return picker_; }
  PrintPages* Printing() const { return printing_; }

  // Selects the next (previous) group left to settle.
  void GoToUnsettled(bool backward);
  // Puts the result on the clipboard as ruby HTML and as plain text;
  // RubyCopied() tells when it is there.
  void CopyAsRuby();

 signals:
  void RubyCopied();

 private:
  void BuildRubyHtml(const QString& text, bool raw);
  QAction* AddAction(const char* name, const QString& text,
                     const QKeySequence& keys);

  QWidget* window_;
  QPlainTextEdit* result_;
  QStatusBar* status_;
  UnsettledHighlighter* highlighter_;
  FileCommands* files_;
  PrintPages* printing_;
  ReadingPicker* picker_ = nullptr;
  DocumentReader* rubyReader_ = nullptr;
  int copyGeneration_ = 0;
};
