// The command line run in-process through RunCli: standard streams are
// temporary files, named inputs live in a fixture directory. Portable C++
// only, so the Windows build runs these too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "tests/cli/RunInProcess.h"
#include "version/Version.h"

namespace {

namespace fs = std::filesystem;
using lanterwick::RunCli;
using namespace lanterwick::test;

// A directory of named inputs, shared by the cases.
class Cli : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any case: it makes a fresh directory and the fixed set
  // of named inputs that the cases refer to as "@name", so no case may change these files.
  static void SetUpTestSuite() {
    // Each test runs in a process of its own, several at once: the name
    // must differ between processes that start together.
    std::random_device random;
    // The directory name joins a random_device value with the steady clock count, so two processes
    // starting at the same moment still pick different names; dir_ is null until this line.
    dir_ = new fs::path(
        fs::temp_directory_path() /
        ("lanterwick-cli-" + std::to_string(random()) + "-" +
         std::to_string(
             std::chrono::steady_clock::now().time_since_epoch().count())));
    fs::create_directories(*dir_);
    Write("a.txt", "国\n");
    Write("b.txt", "\xEF\xBB\xBF我\r\n人");  // BOM, CR LF, no last break
    Write("-x", "你\n");
    Write("bad.txt", "国我\n人\xC3\x28\n");
    // An existing directory given as an input, for the case that expects it reported while the
    // next file is still annotated.
    fs::create_directories(*dir_ / "folder");
  }
  // The error_code overload keeps a failed removal from throwing out of the teardown; dir_ is then
  // freed, so no helper may run after this.
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(*dir_, ignored);
    delete dir_;
  }

  // Binary mode keeps BOM and CR LF bytes exactly as given; an existing file of that name is
  // overwritten.
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(*dir_ / name, std::ios::binary) << bytes;
  }
  static std::string Path(const std::string& name) {
    return (*dir_ / name).string();
  }
  // "@name" in an argument stands for the fixture file `name`.
  static std::vector<std::string> Args(std::vector<std::string> args) {
    // A lone "@" and every argument without the prefix, such as "-" or "--", pass through
    // unchanged.
    for (std::string& a : args)
      if (a.size() > 1 && a[0] == '@') a = Path(a.substr(1));
    return args;
  }

  // Owned by the suite: allocated in SetUpTestSuite and deleted in TearDownTestSuite; Write, Path
  // and Args all dereference it.
  static fs::path* dir_;
};

fs::path* Cli::dir_ = nullptr;

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string in;
  std::string out;  // exactly
  // The codes the table uses: 0 for success, 1 when an input or the output failed, 2 for bad
  // usage.
  int status;
  std::string err;  // a part of the messages; empty: no message at all
};

TEST_F(Cli, Cases) {
  const std::string pairA = "(guó)\n国\n";
  const std::string pairB = "(wǒ)\n我\n(rén)\n人\n";
  const std::string version =
      std::string("lanterwick-annotate ") + lanterwick::kVersionText + "\n";
  // A character without readings still takes a group: "a我" gives "()(wǒ)". The readings line and
  // the echoed line always end with "\n", whatever break or BOM the input had.
  const Case cases[] = {
      {"standard input, CR LF and BOM",
       {},
       "\xEF\xBB\xBF国\r\na我\r\n",
       "(guó)\n国\n()(wǒ)\na我\n",
       0,
       ""},
      {"no last line break", {}, "人", "(rén)\n人\n", 0, ""},
      {"empty input", {}, "", "", 0, ""},
      {"empty lines", {}, "\n\r\n", "\n\n\n\n", 0, ""},
      {"files in order, - is standard input",
       {"@a.txt", "-", "@b.txt"},
       "你\n",
       pairA + "(nǐ)\n你\n" + pairB,
       0,
       ""},
      {"after -- a dash name is a file",
       {"--", "@-x"},
       "",
       "(nǐ)\n你\n",
       0,
       ""},
      {"missing file reported, the rest annotated",
       {"@a.txt", "@missing.txt", "@b.txt"},
       "",
       pairA + pairB,
       1,
       Path("missing.txt") + ": "},
      {"no input could be opened: no page either",
       {"--format=ruby-html", "@missing.txt"},
       "",
       "",
       1,
       Path("missing.txt") + ": "},
      {"a folder is reported, the rest annotated",
       {"@folder", "@a.txt"},
       "",
       pairA,
       1,
       Path("folder")},
      {"invalid UTF-8: what came before, then stop",
       {"@bad.txt", "@a.txt"},
       "",
       "(guó)(wǒ)\n国我\n",
       1,
       Path("bad.txt") + ": invalid UTF-8 at line 2, byte offset 10"},
      {"invalid UTF-8 on standard input",
       {},
       "\x80",
       "",
       1,
       "standard input: invalid UTF-8 at line 1, byte offset 0"},
      {"version", {"--version"}, "国\n", version, 0, ""},
      {"version, short", {"-V"}, "", version, 0, ""},
      {"unknown option",
       {"--frobnicate"},
       "国\n",
       "",
       2,
       "unknown option '--frobnicate'"},
      {"unknown short option",
       {"@a.txt", "-q"},
       "",
       "",
       2,
       "unknown option '-q'"},
      // Reading modes, tone styles, formats.
      {"all readings, table order",
       {},
       "行长\n",
       "(xíng,háng,héng)(zhǎng,cháng)\n行长\n",
       0,
       ""},
      {"ranked: the chosen reading first",
       {"--ranked"},
       "中国行长\n",
       "(zhōng,zhòng)(guó)(háng,xíng,héng)(zhǎng,cháng)\n中国行长\n",
       0,
       ""},
      {"best: the chosen reading alone",
       {"--best"},
       "中国\na\n行长\n",
       "(zhōng)(guó)\n中国\n()\na\n(háng)(zhǎng)\n行长\n",
       0,
       ""},
      {"tone numbers, ü as v",
       {"--tone=numbers"},
       "中女\n",
       "(zhong1,zhong4)(nv3)\n中女\n",
       0,
       ""},
      {"tone numbers, the value as the next argument",
       {"--best", "--tone", "numbers"},
       "女绿\n",
       "(nv3)(lv4)\n女绿\n",
       0,
       ""},
      {"no tones",
       {"--tone=none", "--best"},
       "中国\n",
       "(zhong)(guo)\n中国\n",
       0,
       ""},
      {"no tones: ü stays ü",
       {"--tone=none"},
       "女绿",
       "(nü)(lü,lu)\n女绿\n",
       0,
       ""},
      // They came out as (zhong,zhong)(he,huo,he,hu,huo,huo).
      {"no tones: readings that differ only in tone written once",
       {"--tone=none"},
       "中和\n",
       "(zhong)(he,huo,hu)\n中和\n",
       0,
       ""},
      {"no tones, ranked: each reading once, the chosen first",
       {"--tone=none", "--ranked"},
       "中和\n",
       "(zhong)(he,huo,hu)\n中和\n",
       0,
       ""},
      {"tone marks, groups: the defaults",
       {"--tone=marks", "--format=groups"},
       "国\n",
       "(guó)\n国\n",
       0,
       ""},
      {"tone change of 一 and 不 in the best mode",
       {"--best", "--tone-change"},
       "一个不是\n",
       "(yí)(gè)(bú)(shì)\n一个不是\n",
       0,
       ""},
      {"citation tones without the tone change",
       {"--best"},
       "一个不是\n",
       "(yī)(gè)(bù)(shì)\n一个不是\n",
       0,
       ""},
      // --tone-change alone was once ignored without a word.
      {"tone change alone: the all mode never changes, and says so",
       {"--tone-change"},
       "不\n",
       "(bù)\n不\n",
       0,
       "warning: --tone-change changes nothing without --ranked or --best"},
      {"tone change in the ranked mode",
       {"--tone-change", "--ranked"},
       "一个\n",
       "(yí)(gè,gě)\n一个\n",
       0,
       ""},
      {"light syllables in the best mode",
       {"--best"},
       "孩子看不见\n",
       "(hái)(zi)(kàn)(bù)(jiàn)\n孩子看不见\n",
       0,
       ""},
      {"light 不 before a complement with the tone change",
       {"--best", "--tone-change"},
       "孩子看不见\n",
       "(hái)(zi)(kàn)(bu)(jiàn)\n孩子看不见\n",
       0,
       ""},
      {"a light syllable has no digit",
       {"--best", "--tone=numbers"},
       "孩子\n",
       "(hai2)(zi)\n孩子\n",
       0,
       ""},
      {"the light reading first in the ranked mode",
       {"--ranked"},
       "过\n去过\n",
       "(guò,guō)\n过\n(qù)(guo,guō)\n去过\n",
       0,
       ""},
      {"full tones for drills",
       {"--best", "--no-light-tone", "--tone-change"},
       "孩子看不见\n",
       "(hái)(zǐ)(kàn)(bú)(jiàn)\n孩子看不见\n",
       0,
       ""},
      {"full tones alone: the all mode has no light ones, and says so",
       {"--no-light-tone"},
       "子\n",
       "(zǐ)\n子\n",
       0,
       "warning: --no-light-tone changes nothing without --ranked or --best"},
      {"U+2028 ends a line, as in the window",
       {},
       "中\u2028国",
       "(zhōng,zhòng)\n中\n(guó)\n国\n",
       0,
       ""},
      {"options, then -- and - for standard input",
       {"--best", "--", "-"},
       "国",
       "(guó)\n国\n",
       0,
       ""},
      // Bad usage: nothing is read or written, the message names the
      // argument and points to --help.
      {"bad tone style",
       {"--tone=foo"},
       "国\n",
       "",
       2,
       "invalid argument 'foo' for '--tone' (allowed: marks, numbers, none)"},
      {"bad format, after a file",
       {"@a.txt", "--format=pdf"},
       "",
       "",
       2,
       "invalid argument 'pdf' for '--format'"},
      {"bad format as the next argument",
       {"--format", "xml"},
       "",
       "",
       2,
       "invalid argument 'xml' for '--format'"},
      {"empty value",
       {"--tone="},
       "",
       "",
       2,
       "invalid argument '' for '--tone'"},
      {"value missing",
       {"--format"},
       "",
       "",
       2,
       "option '--format' needs a FORMAT (groups, ruby-html)"},
      {"value where none is taken",
       {"--best=yes"},
       "",
       "",
       2,
       "option '--best' takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets fresh standard streams with c.in on standard input; "@name" arguments are
    // turned into fixture paths first.
    const Result r = RunInProcess(Args(c.args), c.in);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      // Only a substring is required, since the full message also carries a system error text; the
      // next check requires every message to start with the program name and ": ".
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      EXPECT_EQ(r.err.rfind(std::string(kProg) + ": ", 0), 0u) << r.err;
    }
    // Every usage error, and only the cases with status 2, must end on the hint to run --help.
    if (c.status == 2) {
      EXPECT_TRUE(r.err.ends_with("Try 'lanterwick-annotate --help'.\n"))
          << r.err;
    }
  }
}

TEST_F(Cli, HelpNamesTheOptions) {
  for (const char* flag : {"--help", "-h"}) {
    // "@a.txt" is passed without Args, so it names no real file; the empty stderr checked below
    // shows that help is written before any input is opened.
    const Result r = RunInProcess({flag, "@a.txt"}, "国\n");
    EXPECT_EQ(r.status, 0);
    // rfind with start position 0 can only match at the very beginning, so equality with 0 means
    // "starts with".
    EXPECT_EQ(
        r.out.rfind("Usage: lanterwick-annotate [OPTION]... [FILE]...\n", 0),
        0u)
        << r.out;
    for (const char* option :
         {"--version", "--ranked", "--best", "--tone=", "--tone-change",
          "--no-light-tone", "--format=", "ruby-html", "numbers"})
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
  }
}

// Two inputs, a named file and standard input, must come out as one document with their ruby in
// input order.
TEST_F(Cli, RubyHtmlIsOnePageForAllInputs) {
  const Result r = RunInProcess(
      Args({"--format=ruby-html", "--best", "@a.txt", "-"}), "人\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("<!DOCTYPE html>\n", 0), 0u) << r.out;
  const std::size_t guo = r.out.find("<ruby>国<rt>guó</rt></ruby>");
  const std::size_t ren = r.out.find("<ruby>人<rt>rén</rt></ruby>");
  EXPECT_NE(guo, std::string::npos) << r.out;
  EXPECT_NE(ren, std::string::npos) << r.out;
  EXPECT_LT(guo, ren);
  // "<!DOCTYPE html>" holds no "<html", so a search from offset 1 that finds the same place as the
  // last occurrence proves there is exactly one html element.
  EXPECT_EQ(r.out.find("<html", 1), r.out.rfind("<html"));
  // "</html>\n" is 8 bytes long, so a distance of 8 from its last start to the end means nothing
  // follows the closing tag.
  EXPECT_EQ(r.out.size() - r.out.rfind("</html>\n"), 8u) << r.out;
}

TEST_F(Cli, RubyHtmlEscapesAndClosesThePage) {
  // The markup "<b>" in the text must come out escaped and without ruby, while 银行 takes the
  // reading háng.
  const Result r = RunInProcess({"--best", "--format=ruby-html"}, "银行<b>\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("<p><ruby>银<rt>yín</rt></ruby><ruby>行<rt>háng</rt>"
                       "</ruby>&lt;b&gt;</p>\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with("</body>\n</html>\n"));
  // A broken input still closes the page, after its finished lines.
  const Result bad = RunInProcess({"--format=ruby-html"}, "国\n\xFF");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("<p><ruby>国<rt>guó</rt></ruby></p>\n</body>"),
            std::string::npos);
  EXPECT_NE(bad.err.find("invalid UTF-8 at line 2"), std::string::npos);
}

// `lanterwick-annotate f >> f` once grew f without end: an input that is the
// output file is refused and skipped, the others still annotated. When it is
// the only input, f stays as it was: `--format=ruby-html f >> f` once
// appended an empty page to it.
TEST_F(Cli, InputFileThatIsTheOutputIsRefused) {
  // Each case rewrites target.txt to "人\n", then opens it for appending as the output, the way `>>
  // target.txt` would.
  const std::string target = Path("target.txt");
  const std::string pair = "(guó)\n国\n";
  const struct {
    const char* what;
    bool asStdin;
    std::vector<std::string> before, after;  // the arguments around it
    std::string text;                        // the file afterwards
  } cases[] = {
      {"a named file among others",
       false,
       {Path("a.txt")},
       {Path("a.txt")},
       "人\n" + pair + pair},
      {"standard input among others",
       true,
       {Path("a.txt")},
       {Path("a.txt")},
       "人\n" + pair + pair},
      {"the only input, a page", false, {"--format=ruby-html"}, {}, "人\n"},
      {"the only input, standard input, a page",
       true,
       {"--format=ruby-html"},
       {},
       "人\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("target.txt", "人\n");
    std::FILE* out = std::fopen(target.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    // At the end, as a shell's >> leaves it (Windows' C runtime does not
    // move there before the first write).
    std::fseek(out, 0, SEEK_END);
    // Standard input is read only for "-", so in the named-file cases the output stream is passed
    // in its place; in the other cases a separate read handle on the same file becomes standard
    // input.
    std::FILE* in = c.asStdin ? std::fopen(target.c_str(), "rb") : out;
    ASSERT_NE(in, nullptr);
    std::FILE* err = TempFile();
    std::vector<std::string> argv{kProg};
    argv.insert(argv.end(), c.before.begin(), c.before.end());
    argv.push_back(c.asStdin ? "-" : target);
    argv.insert(argv.end(), c.after.begin(), c.after.end());
    // RunCli is called directly rather than through RunInProcess, because the output stream must
    // be this file and not a temporary one.
    const int status = RunCli(argv, in, out, err);
    std::fclose(out);
    // in and out can be the same FILE, and closing it twice would be undefined.
    if (in != out) std::fclose(in);
    EXPECT_EQ(status, 1);
    const std::string shown = c.asStdin ? "standard input" : target;
    EXPECT_EQ(ReadAll(err), std::string(kProg) + ": " + shown +
                                ": input file is output file\n");
    std::fclose(err);
    std::ifstream back(target, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(back), {}};
    // Among others, the refused target gains only the two pairs from a.txt; as the only input it
    // keeps its one line, with no empty page appended.
    EXPECT_EQ(text, c.text);
  }
}

// --help and --version once reported success when nothing could be written.
TEST_F(Cli, HelpAndVersionThatCannotBeWrittenFail) {
  // An empty file opened read-only below, so every write to it fails.
  Write("readonly.txt", "");
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    std::FILE* out = std::fopen(Path("readonly.txt").c_str(), "rb");
    ASSERT_NE(out, nullptr);
    // The third argument replaces standard output with the read-only stream, so help or version
    // text has nowhere to go.
    const Result r = RunInProcess({flag}, "", out);
    std::fclose(out);
    // Status 1 and a "cannot write output" message must both appear even though the flag alone
    // would succeed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(std::string(kProg) + ": cannot write output: ", 0),
              0u)
        << r.err;
  }
}

}  // namespace
