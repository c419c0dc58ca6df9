#include "ResultCleanUp.h"

#include <utility>

#include "Background.h"
#include "PasteEdit.h"
#include "TextBridge.h"
#include "results/TouchUp.h"

namespace {

struct Outcome {
  bool changed = false;
  QString text;
};

// The text with `units` removed; unchanged when none was there.
Outcome Cleaned(const QString& text, std::u16string_view units) {
  Outcome outcome;
  std::u16string work(Utf16View(text));
  outcome.changed = lanterwick::RemoveUnits(work, units);
  if (outcome.changed) outcome.text = QString::fromStdU16String(work);
  return outcome;
}

}  // namespace

ResultCleanUp::ResultCleanUp(PasteEdit* memo, QObject* parent)
    : QObject(parent), memo_(memo) {
  connect(&snapshot_, &MemoSnapshot::Taken, this, &ResultCleanUp::Clean);
  connect(memo_, &PasteEdit::PasteFinished, this, [this] {
    if (!writing_) return;
    writing_ = false;
    Finish();
  });
}

void ResultCleanUp::Remove(std::u16string_view units) {
  waiting_.emplace_back(units);
  if (!busy_) StartNext();
}

void ResultCleanUp::StartNext() {
  if (waiting_.empty()) return;
  units_ = std::move(waiting_.front());
  waiting_.pop_front();
  memo_->FinishPaste();
  busy_ = true;
  emit Started();
  // Held still until the outcome is in: what is removed is removed from the
  // text as it stands now.
  snapshot_.Take(memo_, kInlineUnits);
}

void ResultCleanUp::Clean(const QString& text, bool raw) {
  if (!raw && text.size() <= kInlineUnits) {
    snapshot_.Release();
    const Outcome outcome = Cleaned(text, units_);
    Write(outcome.changed, outcome.text);
    return;
  }
  const int generation = generation_;
  RunInBackground(
      this,
      [text, raw, units = units_] {
        return Cleaned(raw ? TextOfRawText(text) : text, units);
      },
      [this, generation](const Outcome& outcome) {
        if (generation != generation_) return;  // cancelled
        snapshot_.Release();
        Write(outcome.changed, outcome.text);
      });
}

void ResultCleanUp::Cancel() {
  waiting_.clear();
  if (!busy_) return;
  ++generation_;
  snapshot_.Release();
  writing_ = false;
  memo_->AbandonPaste();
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
