/*
 * Take drops any earlier hold, then either emits Taken at once for a short memo or holds it
 * read-only while reader_ reads it; Release stops reading and unlocks it.
 */
#include "MemoSnapshot.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "TextBridge.h"

MemoSnapshot::MemoSnapshot(QObject* parent) : QObject(parent) {
  connect(&reader_, &DocumentReader::Read, this, &MemoSnapshot::Taken);
}

void MemoSnapshot::Take(QPlainTextEdit* memo, int atOnceUnits) {
  Release();
  if (memo->document()->characterCount() <= atOnceUnits) {
    emit Taken(MemoText(memo), false);
    return;
  }
  held_ = memo;
  memo->setReadOnly(true);
  reader_.Start(memo);
}

void MemoSnapshot::Release() {
  reader_.Stop();
  if (held_) held_->setReadOnly(false);
  held_ = nullptr;
}
