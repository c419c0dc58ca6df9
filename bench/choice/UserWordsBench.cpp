// What a user's word list costs: reading a list of 10,000 entries (parse
// and build, once at start), and best-mode annotation of several MB of prose
// with and without it. The list is made from the corpus itself (words of two
// to four characters found in the prose, read as the table's first reading,
// every tenth with a tone the table lacks), so the words do occur and
// matches are paid for.
//
//   LANTERWICK_CORPUS=DIR user_words_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "Corpus.h"
#include "annotation/Utf8Annotator.h"
#include "choice/Syllables.h"
#include "choice/UserWords.h"
#include "text/Utf.h"

namespace {

using namespace lanterwick;

const std::string& Prose() {
  static const std::string text = ReadCorpus();
  return text;
}

// Several MB: the prose repeated.
const std::string& Input() {
  static const std::string text = [] {
    std::string t;
    while (!Prose().empty() && t.size() < (std::size_t{8} << 20)) t += Prose();
    return t;
  }();
  return text;
}

bool IsHan(char32_t cp) { return cp >= 0x4E00 && cp <= 0x9FFF; }

std::string FirstReading(char32_t cp, bool otherTone) {
  const std::u16string_view first = CarriedTable().ReadingsOf(cp)[0];
  if (!otherTone) return Utf16ToUtf8(first);
  const ParsedSyllable s = ParseSyllable(first);
  const int tone = SyllableTone(s.id) % 4 + 1;  // another tone
  return Utf16ToUtf8(MarkedSyllable(
      static_cast<std::uint16_t>(s.id - SyllableTone(s.id) + tone)));
}

// The list: words of the text (they occur, and matches are paid for), or
// with `reversed` the same words back to front, which seldom occur: what a
// list of names costs where it does not apply.
std::string MakeList(bool reversed) {
  std::u16string units;
  Utf8ToUtf16(Prose(), units);
  std::u32string cps;
  for (char16_t c : units) cps.push_back(c);  // Han is in the BMP
  std::unordered_set<std::u32string> seen;
  std::string text = "# made from the corpus by user_words_bench\n";
  std::size_t made = 0;
  for (std::size_t i = 0; i + 4 < cps.size() && made < 10000; i += 11) {
    const std::size_t len = 2 + made % 3;
    const std::u32string word = cps.substr(i, len);
    bool han = true;
    for (char32_t c : word) han = han && IsHan(c);
    if (!han || !seen.insert(word).second) continue;
    std::u16string w(word.begin(), word.end());
    if (reversed) std::reverse(w.begin(), w.end());
    text += Utf16ToUtf8(w);
    text += '\t';
    for (std::size_t k = 0; k < w.size(); ++k) {
      if (k > 0) text += ' ';
      text += FirstReading(w[k], made % 10 == 0 && k == 0);
    }
    text += '\n';
    ++made;
  }
  return text;
}

const std::string& ListText() {
  static const std::string list = MakeList(false);
  return list;
}

const std::string& ReversedListText() {
  static const std::string list = MakeList(true);
  return list;
}

// As the command line reads a list at start.
std::unique_ptr<UserWords> Load(const std::string& text = ListText()) {
  auto words = std::make_unique<UserWords>(CarriedTable());
  words->Read(text);
  return words;
}

void BM_LoadUserWords(benchmark::State& state) {
  CarriedTable();
  ListText();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::unique_ptr<UserWords> words = Load();
    size = words->Size();
    benchmark::DoNotOptimize(words.get());
  }
  state.counters["words"] = static_cast<double>(size);
  state.counters["list_bytes"] = static_cast<double>(ListText().size());
}
BENCHMARK(BM_LoadUserWords)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  CarriedTable();
  ListText();
  for (auto _ : state) {
    UserWordList l = ParseUserWords(ListText());
    benchmark::DoNotOptimize(l.words.data());
  }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// As the window reads one: the entries kept for its dialog, then built.
void BM_ParseThenAdd(benchmark::State& state) {
  CarriedTable();
  ListText();
  for (auto _ : state) {
    UserWords words(CarriedTable());
    words.Add(ParseUserWords(ListText()).words);
    benchmark::DoNotOptimize(words.Size());
  }
}
BENCHMARK(BM_ParseThenAdd)->Unit(benchmark::kMillisecond);

// One --best run of the command line's annotator over Input(), with `list`
// (or none); the bytes it wrote.
std::size_t RunBest(const UserWords* list) {
  RenderOptions options;
  options.mode = ReadingMode::kBest;
  options.userWords = list;
  std::size_t written = 0;
  Utf8Annotator a(
      CarriedTable(),
      [&](const char*, std::size_t n) {
        written += n;
        return true;
      },
      options);
  a.Begin();
  a.Feed(Input());
  a.End();
  a.Close();
  return written;
}

// The command line's --best run, without (0) the list, with it (1), or
// with the reversed list (2).
void BM_Best(benchmark::State& state) {
  const std::unique_ptr<UserWords> words =
      Load(state.range(0) == 2 ? ReversedListText() : ListText());
  std::size_t written = 0;
  for (auto _ : state)
    written += RunBest(state.range(0) != 0 ? words.get() : nullptr);
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Input().size()));
}
BENCHMARK(BM_Best)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The two figures the list must meet, timed apart from the library's runs:
// the best of several rounds in CPU time, as the machine may be shared.
void Summary() {
  struct Clock {
    static std::clock_t now() { return std::clock(); }
  };
  const auto seconds = [](std::clock_t d) {
    return static_cast<double>(d) / CLOCKS_PER_SEC;
  };
  double load = 1e9;
  for (int round = 0; round < 20; ++round) {
    const auto t0 = Clock::now();
    const std::unique_ptr<UserWords> words = Load();
    benchmark::DoNotOptimize(words.get());
    load = std::min(load, seconds(Clock::now() - t0));
  }
  const std::unique_ptr<UserWords> words = Load();
  const std::unique_ptr<UserWords> reversed = Load(ReversedListText());
  // Without the list, with it, with the reversed list. The machine's speed
  // drifts over minutes, so the cost is the median of ratios taken within
  // each round, in turns of order; the speeds are the best of the rounds.
  constexpr int kRounds = 15;
  double best[3] = {1e9, 1e9, 1e9};
  std::vector<double> ratio[3];
  for (int round = 0; round < kRounds; ++round) {
    double took[3];
    for (int k = 0; k < 3; ++k) {
      const int with = (round + k) % 3;
      const UserWords* const list[3] = {nullptr, words.get(), reversed.get()};
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(RunBest(list[with]));
      took[with] = seconds(Clock::now() - t0);
      best[with] = std::min(best[with], took[with]);
    }
    for (int with = 1; with < 3; ++with)
      ratio[with].push_back(took[with] / took[0]);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double mb = static_cast<double>(Input().size()) / 1e6;
  std::printf(
      "\nuser words: %zu entries (%zu bytes) read and built in %.2f ms of CPU "
      "time\n"
      "--best on %.1f MB, best of %d: %.1f MB/s without the list, %.1f MB/s "
      "with it, %.1f MB/s with its words reversed, seldom met\n"
      "CPU time against no list, median of the rounds: with it %+.1f %%, "
      "reversed %+.1f %%\n",
      words->Size(), ListText().size(), load * 1e3, mb, kRounds, mb / best[0],
      mb / best[1], mb / best[2], (median(ratio[1]) - 1) * 100,
      (median(ratio[2]) - 1) * 100);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (Prose().empty()) return 1;
  if (const char* dump = std::getenv("DUMP_LIST")) {
    // DUMP_LIST=reversed: the reversed list.
    std::fputs(
        (std::string(dump) == "reversed" ? ReversedListText() : ListText())
            .c_str(),
        stdout);
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!std::getenv("NO_SUMMARY")) Summary();
  return 0;
}
