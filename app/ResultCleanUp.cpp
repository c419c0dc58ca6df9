#include "ResultCleanUp.h"

#include <QMetaObject>
#include <QTextDocument>
#include <utility>

#include "PasteEdit.h"
#include "TextBridge.h"
#include "results/TouchUp.h"

namespace {

// The memo's text with `units` removed; false when none was there.
bool Cleaned(const QString& text, std::u16string_view units, QString& out) {
  std::u16string work(Utf16View(text));
  if (!lanterwick::RemoveUnits(work, units)) return false;
  out = QString::fromStdU16String(work);
  return true;
}

}  // namespace

ResultCleanUp::ResultCleanUp(PasteEdit* memo, QObject* parent)
    : QObject(parent), memo_(memo) {
  connect(&reader_, &DocumentReader::Read, this, &ResultCleanUp::Clean);
  connect(memo_, &PasteEdit::PasteFinished, this, [this] {
    if (!writing_) return;
    writing_ = false;
    Finish();
  });
}

ResultCleanUp::~ResultCleanUp() {
  if (worker_.joinable()) worker_.join();
}

void ResultCleanUp::Remove(std::u16string_view units) {
  waiting_.emplace_back(units);
  if (!busy_) StartNext();
}

void ResultCleanUp::StartNext() {
  if (waiting_.empty()) return;
  std::u16string units = std::move(waiting_.front());
  waiting_.pop_front();
  memo_->FinishPaste();
  // A cancelled one may still be at work.
  if (worker_.joinable()) worker_.join();
  busy_ = true;
  emit Started();
  QTextDocument* document = memo_->document();
  if (document->characterCount() <= kInlineUnits) {
    QString out;
    const bool changed = Cleaned(MemoText(memo_), units, out);
    Write(changed, out);
    return;
  }
  // Held still until the outcome is in: what is removed is removed from the
  // text as it stands now.
  memo_->setReadOnly(true);
  units_ = std::move(units);
  reader_.Start(memo_);
}

void ResultCleanUp::Clean(QString text, bool raw) {
  worker_ = std::thread(
      [this, raw, text = std::move(text), units = units_]() mutable {
        if (raw) text = TextOfRawText(text);
        QString out;
        const bool changed = Cleaned(text, units, out);
        text.clear();
        QMetaObject::invokeMethod(
            this,
            [this, changed, out = std::move(out)] {
              if (!worker_.joinable()) return;  // joined by a later start
              worker_.join();
              if (std::exchange(cancelled_, false)) return;
              memo_->setReadOnly(false);
              Write(changed, out);
            },
            Qt::QueuedConnection);
      });
}

void ResultCleanUp::Cancel() {
  waiting_.clear();
  if (!busy_) return;
  reader_.Stop();
  if (worker_.joinable()) cancelled_ = true;
  writing_ = false;
  memo_->AbandonPaste();
  memo_->setReadOnly(false);
  busy_ = false;
  emit Finished();
}

void ResultCleanUp::Write(bool changed, const QString& text) {
  // Written back only when something went, so that caret, selection and
  // scroll position stay put otherwise.
  if (!changed) {
    Finish();
    return;
  }
  // Finished once the paste is in, at once or over several loop turns.
  writing_ = true;
  memo_->ReplaceAll(text);
}

void ResultCleanUp::Finish() {
  busy_ = false;
  emit Finished();
  StartNext();
}
