// Throughput of ReadingChooser::Choose on real prose: the corpus is cut into
// lines, decoded and given group ids once; the loop times the choice alone,
// in bytes of UTF-8 input per second. Also the chooser's construction, which
// start-up pays once.
//
//   LANTERWICK_CORPUS=DIR choice_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Corpus.h"
#include "choice/ReadingChooser.h"
#include "text/Utf.h"

namespace {

using namespace lanterwick;

struct Line {
  std::vector<char32_t> cps;
  std::vector<std::uint32_t> ids;
};

struct Corpus {
  std::size_t bytes = 0;
  std::vector<Line> lines;
  std::size_t polyphones = 0;
};

const Corpus& Prose() {
  static const Corpus corpus = [] {
    Corpus c;
    const std::string text = ReadCorpus();
    c.bytes = text.size();
    const DBList& table = CarriedTable();
    Line line;
    for (std::size_t i = 0; i < text.size();) {
      char32_t cp = 0xFFFD;
      const int n =
          DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data() + i),
                     text.size() - i, cp);
      i += n > 0 ? static_cast<std::size_t>(n) : 1;
      if (cp == U'\n') {
        c.lines.push_back(std::move(line));
        line = {};
        continue;
      }
      const std::uint32_t id = table.GroupIdOf(cp);
      if (table.Readings(id).Count() > 1) ++c.polyphones;
      line.cps.push_back(cp);
      line.ids.push_back(id);
    }
    c.lines.push_back(std::move(line));
    return c;
  }();
  return corpus;
}

void BM_Choose(benchmark::State& state) {
  const Corpus& corpus = Prose();
  const ReadingChooser& chooser = CarriedChooser();
  ChooseOptions options;
  // 0: readings only; 1: the tone change of 一 and 不; 3: that and light
  // tones, as the command line's --best --tone-change.
  options.toneChange = (state.range(0) & 1) != 0;
  options.lightTone = (state.range(0) & 2) != 0;
  std::vector<ReadingChoice> out;
  for (auto _ : state) {
    for (const Line& line : corpus.lines) {
      out.resize(line.cps.size());
      chooser.Choose(line.cps, line.ids, out, options);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(corpus.bytes));
  state.counters["polyphones"] = static_cast<double>(corpus.polyphones);
  state.counters["polyphones/s"] =
      benchmark::Counter(static_cast<double>(corpus.polyphones) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Choose)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ChooserConstruction(benchmark::State& state) {
  const DBList& table = CarriedTable();
  for (auto _ : state) {
    ReadingChooser chooser(table);
    benchmark::DoNotOptimize(&chooser);
  }
}
BENCHMARK(BM_ChooserConstruction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
