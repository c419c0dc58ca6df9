// Reading modes, tone styles and output formats, the same through the UTF-16
// and the UTF-8 annotators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "Fixture.h"
#include "annotation/Annotate.h"
#include "annotation/Render.h"
#include "annotation/Utf8Annotator.h"
#include "tests/text/RubyTextCases.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

using testing::FixtureTable;

// A chooser with fixed answers per character, to pin the renderer's side.
struct FixedChoices {
  std::map<char32_t, ReadingChoice> byChar;
  mutable int calls = 0;

  void operator()(std::span<const char32_t> cps, std::span<const std::uint32_t>,
                  std::span<ReadingChoice> out) const {
    ++calls;
    for (std::size_t i = 0; i < cps.size(); ++i) {
      const auto it = byChar.find(cps[i]);
      out[i] = it == byChar.end() ? ReadingChoice{} : it->second;
    }
  }
};

const FixedChoices& Choices() {
  static const FixedChoices c{{
      {U'中', {1, ChoiceSource::kFallback}},
      {U'和', {3, ChoiceSource::kEvidence}},
      {U'颒', {1, ChoiceSource::kEvidence}},  // its second reading is empty
      // Past its readings: the first. The default taken nearly always: not
      // a group to point the user to.
      {U'国', {5, ChoiceSource::kUsual}},
  }};
  return c;
}

RenderOptions With(ReadingMode mode, ToneStyle tone = ToneStyle::kMarks,
                   OutputFormat format = OutputFormat::kGroups) {
  RenderOptions o;
  o.mode = mode;
  o.tone = tone;
  o.format = format;
  o.choose = std::cref(Choices());
  return o;
}

// The UTF-8 annotator's output for `text`, fed in chunks of `chunk` bytes.
std::string Utf8Run(std::u16string_view text, const RenderOptions& options,
                    std::size_t chunk) {
  return testing::Utf8Run(FixtureTable(), text, options, chunk);
}

TEST(Render, ModesAndToneStylesInBothAnnotators) {
  const std::u16string in = u"中和颒国a\n";
  const struct {
    RenderOptions options;
    std::u16string readings;
  } cases[] = {
      {With(ReadingMode::kAll),
       u"(zhòng,zhōng)(hé,hè,hú,huo,huó,huò)(huì,)(guó)()"},
      {With(ReadingMode::kRanked),
       u"(zhōng,zhòng)(huo,hé,hè,hú,huó,huò)(,huì)(guó)()"},
      {With(ReadingMode::kBest), u"(zhōng)(huo)()(guó)()"},
      {With(ReadingMode::kBest, ToneStyle::kNumbers),
       u"(zhong1)(huo)()(guo2)()"},
      {With(ReadingMode::kRanked, ToneStyle::kNone),
       u"(zhong)(huo,he,hu)(,hui)(guo)()"},
      {With(ReadingMode::kAll, ToneStyle::kNumbers),
       u"(zhong4,zhong1)(he2,he4,hu2,huo,huo2,huo4)(hui4,)(guo2)()"},
  };
  for (const auto& c : cases) {
    const std::u16string expected = c.readings + u"\n中和颒国a\n";
    EXPECT_EQ(AnnotateText(FixtureTable(), in, c.options), expected);
    for (std::size_t chunk : {1, 2, 64})
      EXPECT_EQ(Utf8Run(in, c.options, chunk), Utf16ToUtf8(expected));
  }
}

// Without tones, readings that differed only in tone would repeat: 中 gave
// (zhong,zhong) and 和 (he,he,hu,huo,huo,huo). Each is written once, in
// the order of first appearance after the chosen one, whichever reading
// was chosen and whichever writer writes the group.
TEST(Render, NoneStyleWritesEachToneLessReadingOnce) {
  const struct {
    ReadingMode mode;
    OutputFormat format;
    ToneStyle tone;
    std::uint8_t index;  // chosen for 和 (hé,hè,hú,huo,huó,huò)
    std::u16string readings;
  } cases[] = {
      {ReadingMode::kAll, OutputFormat::kGroups, ToneStyle::kNone, 0,
       u"(zhong)(he,hu,huo)(zhen)"},
      {ReadingMode::kRanked, OutputFormat::kGroups, ToneStyle::kNone, 0,
       u"(zhong)(he,hu,huo)(zhen)"},
      {ReadingMode::kRanked, OutputFormat::kGroups, ToneStyle::kNone, 1,
       u"(zhong)(he,hu,huo)(zhen)"},
      {ReadingMode::kRanked, OutputFormat::kGroups, ToneStyle::kNone, 2,
       u"(zhong)(hu,he,huo)(zhen)"},
      {ReadingMode::kRanked, OutputFormat::kGroups, ToneStyle::kNone, 5,
       u"(zhong)(huo,he,hu)(zhen)"},
      {ReadingMode::kRanked, OutputFormat::kGroups, ToneStyle::kNone, 9,
       u"(zhong)(he,hu,huo)(zhen)"},  // past the readings: the first
      {ReadingMode::kBest, OutputFormat::kGroups, ToneStyle::kNone, 4,
       u"(zhong)(huo)(zhen)"},
      {ReadingMode::kRanked, OutputFormat::kRubyHtml, ToneStyle::kNone, 4,
       u"<p><ruby>中<rt>zhong</rt></ruby><ruby>和<rt>huo,he,hu</rt></ruby>"
       u"<ruby>振<rt>zhen</rt></ruby></p>"},
      // Readings that keep their tones stay as the table lists them.
      {ReadingMode::kRanked, OutputFormat::kGroups, ToneStyle::kNumbers, 4,
       u"(zhong1,zhong4)(huo2,he2,he4,hu2,huo,huo4)(zhen4,zhen4)"},
  };
  for (const auto& c : cases) {
    RenderOptions options;
    options.mode = c.mode;
    options.tone = c.tone;
    options.format = c.format;
    options.choose = [&c](std::span<const char32_t> cps,
                          std::span<const std::uint32_t>,
                          std::span<ReadingChoice> out) {
      for (std::size_t i = 0; i < cps.size(); ++i)
        out[i] = {cps[i] == U'和'   ? c.index
                  : cps[i] == U'中' ? std::uint8_t{1}
                                    : std::uint8_t{0},
                  ChoiceSource::kFallback};
    };
    const std::u16string in = u"中和振";
    const std::u16string out = AnnotateText(FixtureTable(), in, options);
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " "
                                      << static_cast<int>(c.index));
    if (c.format == OutputFormat::kGroups) {
      EXPECT_EQ(out, c.readings + u"\n" + in + u"\n");
    } else {
      EXPECT_NE(out.find(c.readings), std::u16string::npos);
    }
    EXPECT_EQ(Utf8Run(in, options, 3), Utf16ToUtf8(out));
    // The general writer, which reporting the groups takes.
    AnnotateOptions reporting;
    static_cast<RenderOptions&>(reporting) = options;
    std::vector<GroupSpan> spans;
    reporting.fallbackGroups = &spans;
    std::u16string general;
    AnnotateText(FixtureTable(), in, general, reporting);
    EXPECT_EQ(general, out);
  }
}

// The all mode is today's output at today's speed: it never asks.
TEST(Render, AllModeNeverCallsTheChooser) {
  const int before = Choices().calls;
  AnnotateText(FixtureTable(), u"中和\n国", With(ReadingMode::kAll));
  Utf8Run(u"中和\n国", With(ReadingMode::kAll), 3);
  EXPECT_EQ(Choices().calls, before);
  AnnotateText(FixtureTable(), u"中和\n国", With(ReadingMode::kBest));
  EXPECT_GT(Choices().calls, before);
}

// A long line is decided a window at a time, each with its context either
// side, so memory stays bounded whatever the line's length.
TEST(Render, LongLineIsChosenInOverlappingWindows) {
  std::size_t calls = 0, longest = 0, seen = 0;
  RenderOptions options = With(ReadingMode::kBest);
  options.choose = [&](std::span<const char32_t> cps,
                       std::span<const std::uint32_t>,
                       std::span<ReadingChoice> out) {
    ++calls;
    longest = std::max(longest, cps.size());
    seen += cps.size();
    for (ReadingChoice& c : out) c = {1, ChoiceSource::kEvidence};
  };
  const std::u16string line(100000, u'中');
  std::u16string expected;
  for (std::size_t i = 0; i < line.size(); ++i) expected += u"(zhōng)";
  EXPECT_EQ(AnnotateText(FixtureTable(), line, options),
            expected + u"\n" + line + u"\n");
  EXPECT_GT(calls, 20u);
  EXPECT_LE(longest, 4096u);
  // Each window after the first repeats 2 * kContext characters.
  EXPECT_EQ(seen, line.size() + (calls - 1) * 2 * ReadingChooser::kContext);
}

// The window marks groups the program was unsure of; the offsets must point
// at them in its output, CR LF line ends included.
TEST(Render, ReportsGroupsChosenOnlyByTheFallback) {
  std::u16string out = u"kept";
  std::vector<GroupSpan> spans;
  AnnotateOptions options;
  static_cast<RenderOptions&>(options) = With(ReadingMode::kRanked);
  options.lineBreak = u"\r\n";
  options.fallbackGroups = &spans;
  AnnotateText(FixtureTable(), u"和中\n国中中", out, options);
  EXPECT_EQ(out,
            u"kept(huo,hé,hè,hú,huó,huò)(zhōng,zhòng)\r\n和中\r\n"
            u"(guó)(zhōng,zhòng)(zhōng,zhòng)\r\n国中中\r\n");
  ASSERT_EQ(spans.size(), 3u);
  for (const GroupSpan& s : spans)
    EXPECT_EQ(out.substr(s.offset, s.length), u"(zhōng,zhòng)");
  EXPECT_LT(spans[0].offset, spans[1].offset);
  EXPECT_LT(spans[1].offset, spans[2].offset);
}

// Groups in the ranked and best modes are written by a loop with the common
// cases inline; reporting fallback groups takes the general writer. Both
// must write the same text: the carried chooser on real sentences (the tone
// change of 一 and 不 included), and a chooser with out-of-range answers.
TEST(Render, GroupLoopWritesWhatTheGeneralWriterWrites) {
  const std::u16string in =
      u"一个人不是一天长大的，银行还钱了。\n第一次不去重庆，慢慢地走\n"
      u"音乐快乐朝阳朝代，睡觉觉得的确好了\n\n\U00020000a一不";
  const ChooseFunction odd = [](std::span<const char32_t> cps,
                                std::span<const std::uint32_t>,
                                std::span<ReadingChoice> out) {
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = {static_cast<std::uint8_t>(i % 5 == 0 ? 9 : i % 3),
                ChoiceSource::kFallback,
                static_cast<std::uint8_t>(cps[i] == U'一' ? 2 : 0)};
  };
  for (const ChooseFunction& choose : {ChooseFunction{}, odd}) {
    for (ReadingMode mode : {ReadingMode::kRanked, ReadingMode::kBest}) {
      for (ToneStyle tone :
           {ToneStyle::kMarks, ToneStyle::kNumbers, ToneStyle::kNone}) {
        for (bool toneChange : {false, true}) {
          AnnotateOptions options;
          options.mode = mode;
          options.tone = tone;
          options.toneChange = toneChange;
          options.choose = choose;
          std::u16string loop, general;
          ASSERT_TRUE(AnnotateText(CarriedTable(), in, loop, options));
          std::vector<GroupSpan> spans;
          options.fallbackGroups = &spans;
          ASSERT_TRUE(AnnotateText(CarriedTable(), in, general, options));
          EXPECT_EQ(loop, general)
              << static_cast<int>(mode) << static_cast<int>(tone) << toneChange
              << static_cast<bool>(choose);
        }
      }
    }
  }
}

TEST(Render, RubyHtmlIsOnePageWithEscapedText) {
  const std::u16string in = u"中<&>\n\n颒a\x01\uFDD0\n\U00020000";
  std::u16string body =
      u"<p><ruby>中<rt>zhōng</rt></ruby>&lt;&amp;&gt;</p>\n"
      u"<p></p>\n"
      // An empty chosen reading: no ruby; a control as its picture.
      u"<p>颒a\u2401\uFFFD</p>\n"
      u"<p><ruby>\U00020000<rt>a long reading that does not fit sixteen "
      u"units</rt></ruby></p>\n";
  const std::u16string page = AnnotateText(
      FixtureTable(), in,
      With(ReadingMode::kBest, ToneStyle::kMarks, OutputFormat::kRubyHtml));
  ASSERT_TRUE(page.starts_with(u"<!DOCTYPE html>\n<html lang=\"zh\">\n"));
  ASSERT_TRUE(page.ends_with(u"</body>\n</html>\n"));
  const std::size_t bodyAt = page.find(u"<body>\n") + 7;
  EXPECT_EQ(page.substr(bodyAt, page.size() - bodyAt - 16), body);
  for (std::size_t chunk : {1, 5})
    EXPECT_EQ(Utf8Run(in,
                      With(ReadingMode::kBest, ToneStyle::kMarks,
                           OutputFormat::kRubyHtml),
                      chunk),
              Utf16ToUtf8(page));
}

// The command line's page writes text as the window's ruby copy does.
TEST(RubyPages, TextAsTheWindowsCopyWritesIt) {
  const RenderOptions page =
      With(ReadingMode::kBest, ToneStyle::kMarks, OutputFormat::kRubyHtml);
  for (const auto& c : testing::kRubyTextCases) {
    const std::u16string line(c.line);
    // The readings the copy's cases start from are this table's.
    EXPECT_EQ(AnnotateText(FixtureTable(), line, With(ReadingMode::kBest)),
              std::u16string(c.readings) + u"\n" + line + u"\n")
        << Utf16ToUtf8(line);
    const std::u16string p = u"<p>" + std::u16string(c.html) + u"</p>\n";
    const std::u16string cli = AnnotateText(FixtureTable(), line, page);
    EXPECT_NE(cli.find(p), cli.npos) << Utf16ToUtf8(cli);
    EXPECT_NE(Utf8Run(line, page, 1).find(Utf16ToUtf8(p)), std::string::npos)
        << Utf16ToUtf8(line);
  }
}

// A long line is written a window at a time; a character's marks stay with
// it where a window ends between them.
TEST(RubyPages, MarksStayWithTheirCharacterAcrossWindows) {
  for (ReadingMode mode : {ReadingMode::kAll, ReadingMode::kBest}) {
    for (std::size_t before = 4000; before < 4200; ++before) {
      std::u16string line(before, u'a');
      line += u"中\u0301\uFE01国";
      const std::u16string cli =
          AnnotateText(FixtureTable(), line,
                       With(mode, ToneStyle::kMarks, OutputFormat::kRubyHtml));
      ASSERT_NE(cli.find(u"<ruby>中\u0301\uFE01<rt>zh"), cli.npos) << before;
    }
  }
}

// All readings in the all mode, so the page shows what the groups would.
TEST(Render, RubyHtmlInTheAllModeShowsEveryReading) {
  const std::u16string page = AnnotateText(
      FixtureTable(), u"中",
      With(ReadingMode::kAll, ToneStyle::kNumbers, OutputFormat::kRubyHtml));
  EXPECT_NE(page.find(u"<p><ruby>中<rt>zhong4,zhong1</rt></ruby></p>"),
            page.npos);
}

TEST(Render, EmptyInputGivesAnEmptyValidPage) {
  std::string out;
  Utf8Annotator a(
      FixtureTable(),
      [&](const char* p, std::size_t n) {
        out.append(p, n);
        return true;
      },
      With(ReadingMode::kAll, ToneStyle::kMarks, OutputFormat::kRubyHtml));
  EXPECT_EQ(a.Close(), Utf8Annotator::Status::kOk);
  EXPECT_TRUE(out.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(out.ends_with("<body>\n</body>\n</html>\n"));
}

}  // namespace
}  // namespace lanterwick
