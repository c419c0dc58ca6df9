// Takes the whole text of a memo as it stands now. A small text is taken
// at once; a large one is read over several turns of the event loop (so
// that the window never stalls), the memo held read-only meanwhile so that
// the text taken is the one that stood at the start. The hold lasts until
// Release(): a caller that writes an outcome back keeps it until then.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "DocumentReader.h"

class QPlainTextEdit;

class MemoSnapshot : public QObject {
  Q_OBJECT

 public:
  explicit MemoSnapshot(QObject* parent = nullptr);

  // Taken() follows: before this returns when the memo holds at most
  // `atOnceUnits`, else on a later turn of the event loop.
  void Take(QPlainTextEdit* memo, int atOnceUnits);
  // Stops a reading under way and makes the memo writable again.
  void Release();
  bool IsReading() const { return reader_.IsReading(); }

 signals:
  // `text` is the memo's raw text (for TextOfRawText, any thread) when
  // `raw`, else its text already.
  void Taken(const QString& text, bool raw);

 private:
  DocumentReader reader_;
  QPointer<QPlainTextEdit> held_;
};
