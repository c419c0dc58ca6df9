// Reads the whole text of a memo over several turns of the event loop, so
// that taking a large text out of the window never stalls it. A change to
// the text meanwhile makes the reader start over on the text as it then
// stands.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTimer>

class QPlainTextEdit;

class DocumentReader : public QObject {
  Q_OBJECT

 public:
  explicit DocumentReader(QObject* parent = nullptr);

  void Start(const QPlainTextEdit* memo);
  void Stop();
  bool IsReading() const { return !memo_.isNull(); }

  // Positions (or blocks) taken per step between looks at the clock.
  static constexpr int kStepUnits = 1 << 16;

 signals:
  // `text` is the memo's raw text (for TextOfRawText, any thread) when
  // `raw`, else its text already.
  void Read(const QString& text, bool raw);

 private:
  void Restart();
  void Step();

  QPointer<const QPlainTextEdit> memo_;
  bool raw_ = true;
  bool changed_ = false;
  int position_ = 0;
  QTextBlock block_;
  QString text_;
  QTimer timer_;
};
