// Core benchmarks: table load, one lookup, annotation throughput on real
// Chinese text. The text is read from the corpus directory at run time
// (LANTERWICK_CORPUS env var overrides) and repeated to the sizes swept.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>

#include "annotation/Annotate.h"
#include "annotation/Utf8Annotator.h"
#include "choice/ReadingChooser.h"
#include "dictionary/CharTable.h"
#include "text/Utf.h"

namespace {

using namespace lanterwick;

const std::string& CorpusUtf8() {
  // Read once per process on first use. A missing or empty file yields an empty string and one
  // warning, and the benchmarks that need text then skip.
  static const std::string text = [] {
    const char* env = std::getenv("LANTERWICK_CORPUS");
    const std::string dir = env ? env : LANTERWICK_CORPUS_DIR;
    std::ifstream in(dir + "/prose.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (s.str().empty())
      std::cerr << "corpus not found in " << dir << "; set LANTERWICK_CORPUS\n";
    return s.str();
  }();
  return text;
}

// Repeats the whole corpus until it reaches units, then cuts to exactly that. For example, a
// corpus of 300 units asked for 1024 takes 4 copies (1200 units), which are resized to 1024.
std::u16string CorpusUtf16(std::size_t units) {
  std::u16string one;
  Utf8ToUtf16(CorpusUtf8(), one);
  std::u16string text;
  // Without this, an empty corpus would never grow and the loop below would not end.
  if (one.empty()) return text;
  while (text.size() < units) text += one;
  text.resize(units);
  return text;
}

void BM_TableLoad(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh table is built from the carried text on every iteration, so the parse itself is what
    // gets timed.
    DBList list;
    list.SetText(CarriedTableUtf16());
    benchmark::DoNotOptimize(list.Count());
  }
  state.counters["rows"] = static_cast<double>(CarriedTable().Count());
}
BENCHMARK(BM_TableLoad)->Unit(benchmark::kMillisecond);

void BM_FindCharRow(benchmark::State& state) {
  const DBList& table = CarriedTable();
  // Cycled in turn by i++ % 5: three common characters, one beyond the BMP (a surrogate pair) and
  // an ASCII letter.
  const std::u16string keys[] = {u"中", u"和", u"分", u"\U0002C317", u"a"};
  std::u16string row;
  std::size_t i = 0;
  for (auto _ : state) {
    table.FindCharRow(keys[i++ % 5], row);
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(BM_FindCharRow);

void BM_AnnotateText(benchmark::State& state) {
  const DBList& table = CarriedTable();
  const std::u16string text =
      CorpusUtf16(static_cast<std::size_t>(state.range(0)));
  if (text.empty()) return state.SkipWithError("no corpus");
  std::u16string out;
  for (auto _ : state) {
    // clear keeps the capacity, so every iteration after the first reuses the output buffer.
    out.clear();
    AnnotateText(table, text, out, AnnotateOptions{});
    benchmark::DoNotOptimize(out.data());
  }
  // Characters here are UTF-16 code units of input.
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(text.size()) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
// Input sizes of 1 Ki, 1 Mi and 8 Mi UTF-16 units.
BENCHMARK(BM_AnnotateText)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    // Enough iterations that the output buffer's first-touch page faults
    // (costly on virtual machines) do not dominate.
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// Modes for the annotation benchmarks: all, ranked and best with the carried
// chooser, and best with a stand-in that keeps the table's order, which
// leaves the renderer's own cost.
RenderOptions ModeOptions(std::int64_t mode) {
  RenderOptions o;
  // Mode 0 is all, 1 is ranked, and both 2 and 3 are best; 3 differs only in its chooser.
  o.mode = mode == 0   ? ReadingMode::kAll
           : mode == 1 ? ReadingMode::kRanked
                       : ReadingMode::kBest;
  if (mode == 3)
    o.choose = [](std::span<const char32_t>, std::span<const std::uint32_t>,
                  std::span<ReadingChoice> out) {
      // Gives every character index 0 with source kFallback.
      for (ReadingChoice& c : out) c = {0, ChoiceSource::kFallback};
    };
  return o;
}

const char* const kModeNames[] = {"all", "ranked", "best", "best, table order"};

void BM_Utf8Annotator(benchmark::State& state) {
  const DBList& table = CarriedTable();
  std::string text;
  if (CorpusUtf8().empty()) return state.SkipWithError("no corpus");
  // Grows by whole corpus copies, so the text can end up longer than range(0); the bytes-processed
  // figure uses the real size.
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += CorpusUtf8();
  std::size_t written = 0;
  Utf8Annotator annotator(
      table,
      [&](const char*, std::size_t n) {
        written += n;
        return true;
      },
      ModeOptions(state.range(1)));
  for (auto _ : state) {
    annotator.Begin();
    // Fed in 1 MiB slices, with substr clamping the last one. A slice edge can fall inside a
    // multi-byte UTF-8 character.
    for (std::size_t i = 0; i < text.size(); i += 1 << 20)
      annotator.Feed(std::string_view(text).substr(i, 1 << 20));
    annotator.End();
  }
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) *
                          state.iterations());
  // range(1) runs from 0 to 3, matching the four entries of kModeNames.
  state.SetLabel(kModeNames[state.range(1)]);
}
BENCHMARK(BM_Utf8Annotator)
    ->Args({8 << 20, 0})
    ->Args({8 << 20, 1})
    ->Args({8 << 20, 2})
    ->Args({8 << 20, 3})
    ->Unit(benchmark::kMillisecond);

// The window's entry point in the other modes.
void BM_AnnotateTextMode(benchmark::State& state) {
  const DBList& table = CarriedTable();
  const std::u16string text = CorpusUtf16(1 << 20);
  if (text.empty()) return state.SkipWithError("no corpus");
  AnnotateOptions options;
  // Only the RenderOptions base part is overwritten; the other AnnotateOptions fields keep their
  // defaults.
  static_cast<RenderOptions&>(options) = ModeOptions(state.range(0));
  std::u16string out;
  for (auto _ : state) {
    out.clear();
    AnnotateText(table, text, out, options);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(text.size()) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.SetLabel(kModeNames[state.range(0)]);
}
// Sweeps modes 1 to 3 on 1 Mi units.
BENCHMARK(BM_AnnotateTextMode)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
