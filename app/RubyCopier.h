// Copying the result as ruby HTML (Ctrl+Shift+C): the text is read a slice
// at a time and the HTML built off the window's thread.
#pragma once

#include <QObject>

class DocumentReader;
class QPlainTextEdit;
class QStatusBar;

class RubyCopier : public QObject {
  Q_OBJECT

 public:
  RubyCopier(QPlainTextEdit* result, QStatusBar* status, QObject* parent);

  // Puts the result on the clipboard as ruby HTML and as plain text;
  // RubyCopied() tells when it is there.
  void CopyAsRuby();

 signals:
  void RubyCopied();

 private:
  void BuildRubyHtml(const QString& text, bool raw);

  QPlainTextEdit* result_;
  QStatusBar* status_;
  DocumentReader* reader_;
  int copyGeneration_ = 0;
};
