// Copying the result as ruby HTML (Ctrl+Shift+C): the HTML of a large
// result is built off the window's thread.
#pragma once

#include <QObject>

class QPlainTextEdit;

class RubyCopier : public QObject {
  Q_OBJECT

 public:
  RubyCopier(QPlainTextEdit* result, QObject* parent);

  // Puts the result on the clipboard as ruby HTML and as plain text;
  // RubyCopied() tells when it is there.
  void CopyAsRuby();

 signals:
  void RubyCopied();

 private:
  QPlainTextEdit* result_;
  int copyGeneration_ = 0;
};
