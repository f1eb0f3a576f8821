// The sysop's options: how the command line is parsed, and what each option
// does to a run of the built program on a copy of the demo board.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "listing/new_files_list.h"
#include "run/options.h"
#include "support/demo_board.h"
#include "support/end_to_end.h"
#include "support/fakes.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

namespace kel::testing {
namespace {

const fs::path kDemo = fs::path(KEL_SOURCE_DIR) / "examples" / "demo";
const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";

CommandLine parse(std::vector<std::string> words) {
  words.insert(words.begin(), "kel_lst");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(Options, DirectoriesInTheOrderGiven) {
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> directories;
  } cases[] = {
      {{}, {}},
      {{"-C", "board"}, {"board"}},
      {{"-Cboard"}, {"board"}},
      {{"--directory=board"}, {"board"}},
      {{"--directory", "board"}, {"board"}},
      {{"--dir=board"}, {"board"}},  // a unique prefix, as getopt_long allows
      {{"-C", "/srv", "-C", "bbs"}, {"/srv", "bbs"}},
  };
  for (const auto& c : cases) {
    CommandLine cl = parse(c.words);
    EXPECT_FALSE(cl.stop) << cl.error;
    EXPECT_EQ(cl.options.directories, c.directories);
  }
}

TEST(Options, JobsAsMakeTakesThem) {
  const struct {
    std::vector<std::string> words;
    int jobs;
  } cases[] = {{{}, 0}, {{"-j", "1"}, 1}, {{"-j4"}, 4}, {{"--jobs=16"}, 16}, {{"--jobs", "2"}, 2}};
  for (const auto& c : cases) {
    CommandLine cl = parse(c.words);
    EXPECT_FALSE(cl.stop) << cl.error;
    EXPECT_EQ(cl.options.jobs, c.jobs);
  }
}

TEST(Options, BadCommandLinesStopWithStatus2) {
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"-C"}, "option requires an argument: -C"},
      {{"--directory"}, "option requires an argument: --directory"},
      // An unset variable in a crontab line must not run in cron's directory.
      {{"-C", ""}, "empty directory name: -C (--directory)"},
      {{"--directory="}, "empty directory name: -C (--directory)"},
      {{"--utf8="}, "empty file name: --utf8"},
      {{"--new-since", "1994-01-01"}, "--new-since needs --new-list FILE"},
      {{"--new-list", "NEW.TXT"}, "--new-list needs --new-since DATE"},
      {{"--new-since=1994-02-30", "--new-list=NEW.TXT"},
       "--new-since 1994-02-30: not a day written as YYYY-MM-DD, nor a number of days"},
      {{"--new-since=01-15-94", "--new-list=NEW.TXT"},
       "--new-since 01-15-94: not a day written as YYYY-MM-DD, nor a number of days"},
      {{"--new-since=-7", "--new-list=NEW.TXT"},
       "--new-since -7: not a day written as YYYY-MM-DD, nor a number of days"},
      {{"--new-since=7d", "--new-list=NEW.TXT"},
       "--new-since 7d: not a day written as YYYY-MM-DD, nor a number of days"},
      {{"--new-since=7"}, "--new-since needs --new-list FILE"},
      {{"--html="}, "empty file name: --html"},
      {{"--json="}, "empty file name: --json"},
      {{"--new-since=1994-01-01", "--new-list="}, "empty file name: --new-list"},
      {{"-j", "0"}, "-j (--jobs) 0: not a number from 1 to 4096"},
      {{"--jobs=4x"}, "-j (--jobs) 4x: not a number from 1 to 4096"},
      {{"-j"}, "option requires an argument: -j"},
  };
  for (const auto& c : cases) {
    CommandLine cl = parse(c.words);
    EXPECT_TRUE(cl.stop);
    EXPECT_EQ(cl.exitStatus, 2);
    EXPECT_EQ(cl.error, c.error);
  }
}

// --new-since=N is the day N days before today, across months, years and
// leap days.
TEST(Options, NewSinceAsDaysBeforeToday) {
  const struct {
    const char* days;
    LocalDate today, since;
  } cases[] = {
      {"0", {2027, 1, 2}, {2027, 1, 2}},
      {"7", {2027, 1, 2}, {2026, 12, 26}},
      {"1", {2024, 3, 1}, {2024, 2, 29}},
      {"1", {2023, 3, 1}, {2023, 2, 28}},
      {"365", {2025, 3, 1}, {2024, 3, 1}},
      {"366", {2025, 3, 1}, {2024, 2, 29}},
      {"30", {2026, 12, 31}, {2026, 12, 1}},
  };
  for (const auto& c : cases) {
    CommandLine cl = parse({std::string("--new-since=") + c.days, "--new-list=NEW.TXT"});
    ASSERT_FALSE(cl.stop) << cl.error;
    EXPECT_FALSE(cl.options.newSince);
    resolveNewSince(cl.options, c.today);
    ASSERT_TRUE(cl.options.newSince);
    EXPECT_EQ(newFilesTitle(*cl.options.newSince), newFilesTitle(c.since)) << c.days;
  }
  // A day stays the day it names.
  CommandLine cl = parse({"--new-since=1994-01-01", "--new-list=NEW.TXT"});
  resolveNewSince(cl.options, {2027, 1, 2});
  EXPECT_EQ(newFilesTitle(*cl.options.newSince), "New Files since Jan 1, 1994");
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `command` in the current directory with no terminal and no input.
Outcome run(const std::string& command) {
  int rc = std::system((command + " </dev/null >../stdout.txt 2>../stderr.txt").c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.out = readFile("../stdout.txt");
  o.err = readFile("../stderr.txt");
  fs::remove("../stdout.txt");
  fs::remove("../stderr.txt");
  return o;
}

// The program with the clock of the golden files, for the documents' stamp.
std::string program(const std::string& args) {
  return fixedClockPrefix() + "'" + kProgram.string() + "' " + args;
}

// Replaces line `line` (from 1) of a CR LF file.
void setLine(const fs::path& file, int line, const std::string& value) {
  std::string text = readFile(file), out;
  int n = 1;
  for (size_t start = 0; start < text.size(); ++n) {
    size_t end = text.find("\r\n", start);
    out += (n == line ? value : text.substr(start, end - start)) + "\r\n";
    start = end + 2;
  }
  writeFile(file, out);
}

// A KEL file line: name, size, date and description in their columns, the
// area code at 77-79.
std::string record(const std::string& name, int size, const std::string& date,
                   const std::string& area, const std::string& description = "A file") {
  char line[96];
  std::snprintf(line, sizeof line, "%-13s%8d  %-8s  %-44.44s%s\r\n", name.c_str(), size,
                date.c_str(), description.c_str(), area.c_str());
  return line;
}

// A scratch directory holding a copy of the demo board in board/; the test
// runs in "elsewhere", beside it.
class OptionRun : public ::testing::Test {
 protected:
  OptionRun() : dir_("opts") {
    fs::copy(kDemo, "board", fs::copy_options::recursive);
    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");
  }
  ScratchDir dir_;
};

TEST_F(OptionRun, DirectoryRunsTheBoardFromAnotherDirectory) {
  Outcome o = run(program("-C ../board"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, kDemoWarnings);
  EXPECT_TRUE(readFile("../board/MLIST.TXT") == readFile(kGolden / "demo/expected/MLIST.TXT"));
  EXPECT_TRUE(readFile("../board/BULLET1.TXT") == readFile(kGolden / "demo/expected/BULLET1.TXT"));
  EXPECT_TRUE(fs::exists("../board/MLIST.ZIP"));
  EXPECT_EQ(listDir("."), std::vector<std::string>{});

  // Each -C is taken from the one before.
  fs::remove("../board/MLIST.TXT");
  o = run(program("-C .. --directory=board"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists("../board/MLIST.TXT"));
}

TEST_F(OptionRun, DirectoryThatCannotBeEnteredIsNamed) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"-C ../nowhere", "kel_lst: cannot change to directory: \"../nowhere\": No such file or directory\n"},
      {"-C ../board/KEL.DAT", "kel_lst: cannot change to directory: \"../board/KEL.DAT\": Not a directory\n"},
  };
  std::vector<std::string> board = listDir("../board");
  for (const auto& c : cases) {
    Outcome o = run(program(c.args));
    EXPECT_EQ(o.status, 1) << c.args;
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(listDir("."), std::vector<std::string>{});
    EXPECT_EQ(listDir("../board"), board);
  }
}

// Without a terminal: a line per category as it completes, then the
// summary; the documents are those of a plain run.
TEST_F(OptionRun, VerboseTellsEachCategoryThenTheSummary) {
  Outcome o = run(program("--verbose -C ../board"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  const std::string lines =
      "1/11 UTIL: 41 files, 20,611,958 bytes\n"
      "2/11 COMM: 35 files, 15,630,205 bytes\n"
      "3/11 GAMES: 43 files, 20,831,331 bytes\n"
      "4/11 GRAPHICS: 35 files, 16,973,263 bytes\n"
      "5/11 PROGRAM: 38 files, 18,401,167 bytes\n"
      "6/11 BBS: 40 files, 20,402,338 bytes\n"
      "7/11 ARCHIVE: 47 files, 22,691,203 bytes\n"
      "8/11 EDUCATE: 40 files, 18,267,289 bytes\n"
      "9/11 BUSINESS: 36 files, 16,211,506 bytes\n"
      "10/11 MUSIC: 47 files, 24,558,546 bytes\n"
      "11/11 NEWUP: 0 files, 0 bytes\n";
  ASSERT_EQ(o.err.substr(0, lines.size() + std::string(kDemoWarnings).size()),
            lines + kDemoWarnings);
  EXPECT_TRUE(std::regex_match(
      o.err.substr(lines.size() + std::string(kDemoWarnings).size()),
      std::regex("11 categories, 402 files, 194,578,806 bytes; wrote MLIST.TXT, BULLET1.TXT; "
                 "compressed MLIST with pkzip; [0-9]+\\.[0-9][0-9] s\n")))
      << o.err;
  EXPECT_TRUE(readFile("../board/MLIST.TXT") == readFile(kGolden / "demo/expected/MLIST.TXT"));

  // Warnings come before the summary; a text deleted once compressed is
  // not among the documents written; one category, one file.
  writeFile("../board/CATS.DAT", "\"UTIL\",\"UTL\",\"Disk and file utilities\"\r\nbad line\r\n");
  writeFile("../board/KEL.DAT", record("ONE.ZIP", 1234, "01-15-94", "UTL") +
                                    record("TWO.ZIP", 5, "01-15-94", "COM"));
  setLine("../board/kel_lst.cfg", 7, "y");
  o = run(program("--verbose -C ../board"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::regex_match(
      o.err,
      std::regex("1/1 UTIL: 1 file, 1,234 bytes\n"
                 "kel_lst: warning: 1 KEL line names an area code of no category: COM \\(1\\)\n"
                 "kel_lst: warning: Category File line skipped: \"CATS.DAT\": line 2 .*\n"
                 "1 category, 1 file, 1,234 bytes; wrote BULLET1.TXT; compressed MLIST with "
                 "pkzip \\(MLIST.TXT deleted\\); [0-9.]+ s\n")))
      << o.err;
}

// A run that fails tells the categories done and its error, and no summary.
TEST_F(OptionRun, VerboseRunThatFailsHasNoSummary) {
  writeFile("../board/MLIST.ZIP", "not an archive\r\n");  // the archiver cannot read it
  Outcome o = run(program("--verbose -C ../board"));
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(std::regex_match(o.err, std::regex("(([0-9]+/11 [A-Z]+: .*)\n){11}(.*\n)?kel_lst: archiver failed: [^\n]*MLIST.ZIP[^\n]*\n")))
      << o.err;
}

// The UTF-8 copy is the list as iconv converts it, CR LF as LF and the ad's
// 80-column rows as lines, as fold shows them (no other line of the demo's
// list is wider); the list, the bulletin and the archive are those of a
// plain run.
TEST_F(OptionRun, Utf8CopyIsTheListInUtf8) {
  Outcome o = run(program("-C ../board --utf8 LIST.UTF8"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, kDemoWarnings);
  EXPECT_TRUE(readFile("../board/MLIST.TXT") == readFile(kGolden / "demo/expected/MLIST.TXT"));
  EXPECT_TRUE(readFile("../board/BULLET1.TXT") == readFile(kGolden / "demo/expected/BULLET1.TXT"));
  int status = 0;
  std::string iconv = commandOutput(
      "tr -d '\\r' <../board/MLIST.TXT | LC_ALL=C fold -w 80 | iconv -f CP437 -t UTF-8", &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(readFile("../board/LIST.UTF8") == iconv);
  EXPECT_NE(iconv.find("\u2551 Category  Disk and file utilities"), std::string::npos);
  EXPECT_NE(iconv.find("\n\u2551   Harbor Light BBS  -  (205) 555-0142"), std::string::npos);
  EXPECT_EQ(commandOutput("unzip -Z1 ../board/MLIST.ZIP", &status), "MLIST.TXT\n");
}

// A UTF-8 copy that cannot be written, or that would overwrite one of the
// board's files, ends the run before anything is replaced; so does any
// other failure, and last night's copy stays with the other documents.
TEST_F(OptionRun, ExtraDocumentFailuresKeepLastNightsDocuments) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--utf8 nodir/LIST.UTF8",
       "kel_lst: --utf8: cannot create a temporary file in \"nodir\" for \"nodir/LIST.UTF8\": No such file or directory\n"},
      {"--utf8 KEL2.DAT",
       "kel_lst: refusing to overwrite: \"KEL2.DAT\": the UTF-8 copy is a continuation file of the "
       "KEL file\n"},
      {"--utf8 ./MLIST.TXT",
       "kel_lst: refusing to overwrite: \"MLIST.TXT\": the UTF-8 copy is the Directory Text File\n"},
      {"--utf8 hold_fil",
       "kel_lst: refusing to overwrite: \"hold_fil\": the UTF-8 copy is the work file hold_fil\n"},
      {"--new-since 1994-01-01 --new-list CATS.DAT",
       "kel_lst: refusing to overwrite: \"CATS.DAT\": the new-files list is the Category File\n"},
      {"--new-since 1994-01-01 --new-list LIST.UTF8 --utf8 LIST.UTF8",
       "kel_lst: refusing to overwrite: \"LIST.UTF8\": the new-files list is the UTF-8 copy\n"},
      {"--html AD.TXT",
       "kel_lst: refusing to overwrite: \"AD.TXT\": the web page is the BBS ad\n"},
      {"--json KEL.DAT",
       "kel_lst: refusing to overwrite: \"KEL.DAT\": the JSON list is the KEL file\n"},
      {"--html LIST.UTF8 --json LIST.UTF8",
       "kel_lst: refusing to overwrite: \"LIST.UTF8\": the JSON list is the web page\n"},
      {"--html nodir/files.html",
       "kel_lst: --html: cannot create a temporary file in \"nodir\" for \"nodir/files.html\": No such file or directory\n"},
  };
  writeFile("../board/MLIST.TXT", "last night's list\r\n");
  writeFile("../board/BULLET1.TXT", "last night's bulletin\r\n");
  writeFile("../board/LIST.UTF8", "last night's copy\n");
  const std::vector<std::string> board = listDir("../board");
  for (const auto& c : cases) {
    Outcome o = run(program(std::string("-C ../board ") + c.args));
    EXPECT_EQ(o.status, 1) << c.args;
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(listDir("../board"), board);
    EXPECT_EQ(readFile("../board/MLIST.TXT"), "last night's list\r\n");
    EXPECT_EQ(readFile("../board/KEL2.DAT"), readFile(kDemo / "KEL2.DAT"));
  }
  // A failure at the end (the list's place is taken by a directory).
  setLine("../board/kel_lst.cfg", 4, "LISTDIR");
  fs::create_directory("../board/LISTDIR");
  Outcome o = run(program("-C ../board --utf8 LIST.UTF8"));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("\"LISTDIR\""), std::string::npos) << o.err;
  EXPECT_EQ(readFile("../board/LIST.UTF8"), "last night's copy\n");
  EXPECT_EQ(readFile("../board/BULLET1.TXT"), "last night's bulletin\r\n");
  std::vector<std::string> after = listDir("../board");
  EXPECT_EQ(after.size(), board.size() + 1) << "no temporary left";
}

// Every document at once: the new-files list and the UTF-8 copy are put in
// place with the others and named in the summary; only the master list is
// archived.
TEST_F(OptionRun, NewFilesListBesideTheOthersNeverArchived) {
  Outcome o = run(program("-C ../board --verbose --utf8=LIST.UTF8 --new-since=1994-01-01 "
                          "--new-list=NEW.TXT --html=LIST.HTML --json=LIST.JSON"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("; wrote MLIST.TXT, BULLET1.TXT, LIST.UTF8, NEW.TXT, LIST.HTML, LIST.JSON; "
                       "compressed MLIST"),
            std::string::npos)
      << o.err;
  const std::string news = readFile("../board/NEW.TXT");
  EXPECT_NE(news.find("New Files since Jan 1, 1994"), std::string::npos);
  EXPECT_LT(news.size(), readFile("../board/MLIST.TXT").size());
  EXPECT_TRUE(readFile("../board/MLIST.TXT") == readFile(kGolden / "demo/expected/MLIST.TXT"));
  int status = 0;
  EXPECT_EQ(commandOutput("unzip -Z1 ../board/MLIST.ZIP", &status), "MLIST.TXT\n");
  EXPECT_EQ(listDir("../board"),
            (std::vector<std::string>{"AD.TXT", "BULLET1.TXT", "CATS.DAT", "KEL.DAT", "KEL2.DAT",
                                      "LIST.HTML", "LIST.JSON", "LIST.UTF8", "MLIST.TXT",
                                      "MLIST.ZIP", "NEW.TXT", "kel_lst.cfg"}));
  // With the delete answer only the master list goes once it is archived.
  setLine("../board/kel_lst.cfg", 7, "y");
  o = run(program("-C ../board --html=LIST.HTML --json=LIST.JSON --utf8=LIST.UTF8"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists("../board/MLIST.TXT"));
  for (const char* kept : {"LIST.HTML", "LIST.JSON", "LIST.UTF8"}) {
    EXPECT_TRUE(fs::exists(fs::path("../board") / kept)) << kept;
  }
  EXPECT_EQ(commandOutput("unzip -Z1 ../board/MLIST.ZIP", &status), "MLIST.TXT\n");
}

// Every entry under `dir` with its bytes and modification time, and the
// directory's own time: a file made and removed again shows there.
std::map<std::string, std::string> withTimes(const fs::path& dir) {
  std::map<std::string, std::string> seen;
  auto stamp = [](const fs::path& p) {
    return std::to_string(fs::last_write_time(p).time_since_epoch().count());
  };
  seen["."] = stamp(dir);
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    seen[fs::relative(e.path(), dir).string()] =
        stamp(e.path()) + (e.is_regular_file() ? " " + readFile(e.path()) : "");
  }
  return seen;
}

// --check reads everything and writes nothing at all, whatever else the
// command line asks for, and reports what a run would count.
TEST_F(OptionRun, CheckWritesNothingAndReportsTheTotals) {
  writeFile("../board/MLIST.TXT", "last night's list\r\n");
  const std::string board = fs::canonical("../board").string();
  fs::create_directory("../board/web");
  const auto before = withTimes("../board");
  Outcome o = run(program("-C ../board --check --verbose --utf8=U.TXT --new-since=1994-01-01 "
                          "--new-list=NEW.TXT --html=web/U.HTML --json=U.JSON"));
  // The demo's description cut at a comma is a warning: status 1.
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(withTimes("../board"), before);
  EXPECT_EQ(listDir("."), std::vector<std::string>{});
  EXPECT_EQ(o.out,
            "Board directory: " + board + "\n"
            "kel_lst.cfg line 1 (BBS name): \"Harbor Light BBS\"\n"
            "kel_lst.cfg line 2 (Category File): \"CATS.DAT\" -> " + board + "/CATS.DAT\n"
            "kel_lst.cfg line 3 (KEL file): \"KEL.DAT\" -> " + board + "/KEL.DAT\n"
            "kel_lst.cfg line 4 (Directory Text File): \"MLIST.TXT\" -> " + board + "/MLIST.TXT\n"
            "kel_lst.cfg line 5 (compressed file): \"MLIST\" -> " + board + "/MLIST.ZIP\n"
            "kel_lst.cfg line 6 (compression type): \"z\"\n"
            "kel_lst.cfg line 7 (delete text file): \"n\"\n"
            "kel_lst.cfg line 8 (bulletin): \"BULLET1.TXT\" -> " + board + "/BULLET1.TXT\n"
            "kel_lst.cfg line 9 (BBS ad): \"AD.TXT\" -> " + board + "/AD.TXT\n"
            "--utf8: \"U.TXT\" -> " + board + "/U.TXT\n"
            "--new-list: \"NEW.TXT\" -> " + board + "/NEW.TXT\n"
            "--html: \"web/U.HTML\" -> " + board + "/web/U.HTML\n"
            "--json: \"U.JSON\" -> " + board + "/U.JSON\n"
            "KEL file chain: 2 files, 403 records\n"
            "  \"KEL.DAT\" -> " + board + "/KEL.DAT: 269 records\n"
            "  \"KEL2.DAT\" -> " + board + "/KEL2.DAT: 134 records\n"
            "Totals: 11 categories, 402 files, 194,578,806 bytes\n"
            "KEL lines in no category: none\n"
            "Category File lines skipped: none\n"
            "Descriptions cut at a comma: 1\n"
            "  \"CATS.DAT\" line 3, \"GAMES\": listed as \"arcade and adventure\"\n"
            "Bulletin names equal once cut to 10 characters: none\n"
            "Warnings: 1\n" +
                std::string(kDemoWarnings) + "Result: a run would complete, with warnings\n");
}

// Given lines of no category, skipped Category File lines (one of them the
// last, without a line end), a line with a further field and names the
// bulletin cuts to one, --check names each and ends with status 1, and a
// run gives the same warnings; a run that would fail says why.
TEST_F(OptionRun, CheckNamesWhatARunWouldWarnOf) {
  std::string kel2 = readFile("../board/KEL2.DAT");
  kel2 += record("ORPHAN1.ZIP", 10, "01-15-94", "ZZZ") + record("ORPHAN2.ZIP", 20, "01-15-94", "ZZZ") +
          record("ORPHAN3.ZIP", 30, "01-15-94", "QQQ");
  writeFile("../board/KEL2.DAT", kel2);
  writeFile("../board/CATS.DAT", readFile("../board/CATS.DAT") +
                                     "a line without its fields\r\n"
                                     "\"NEWUPLOADS1\",\"NW1\",\"First\"\r\n"
                                     "and another\r\n"
                                     "and a third\r\n"
                                     "\"NEWUPLOADS2\",\"NW2\",\"further\",\"Second\"\r\n"
                                     "\"LAST\",\"UTL\",\"No line end\"");
  const auto before = withTimes("../board");
  Outcome o = run(program("-C ../board --check"));
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(withTimes("../board"), before);
  const std::string warnings =
      "kel_lst: warning: 3 KEL lines name an area code of no category: ZZZ (2), QQQ (1)\n"
      "kel_lst: warning: Category File line skipped: \"CATS.DAT\": line 12 has no fields where "
      "they belong\n"
      "kel_lst: warning: Category File line skipped: \"CATS.DAT\": line 14 has no fields where "
      "they belong\n"
      "kel_lst: warning: Category File line skipped: \"CATS.DAT\": line 15 has no fields where "
      "they belong\n"
      "kel_lst: warning: last line of \"CATS.DAT\" not read: it has no line end\n" +
      std::string(kDemoWarnings);
  const std::string report = o.out.substr(o.out.find("Totals: "));
  EXPECT_EQ(report,
            "Totals: 13 categories, 402 files, 194,578,806 bytes\n"
            "KEL lines in no category: 3\n"
            "  by area code: ZZZ (2), QQQ (1)\n"
            "Category File lines skipped: 4\n"
            "  \"CATS.DAT\" lines without their fields: 12, 14-15\n"
            "  \"CATS.DAT\" line 17: the last line, with no line end\n"
            "Descriptions cut at a comma: 1\n"
            "  \"CATS.DAT\" line 3, \"GAMES\": listed as \"arcade and adventure\"\n"
            "Bulletin names equal once cut to 10 characters: 1\n"
            "  \"NEWUPLOADS\": 2 names from line 13: \"NEWUPLOADS1\", \"NEWUPLOADS2\"\n"
            "Warnings: 6\n" +
                warnings + "Result: a run would complete, with warnings\n");
  o = run(program("-C ../board"));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, warnings);

  // A run that would fail, and one that cannot start without kel_lst.cfg:
  // no set-up question is asked.
  setLine("../board/kel_lst.cfg", 3, "NOKEL.DAT");
  o = run(program("-C ../board --check"));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("kel_lst: cannot open: \"NOKEL.DAT\": No such file or directory\n"
                       "Result: a run would fail\n"),
            std::string::npos)
      << o.out;
  fs::remove("../board/kel_lst.cfg");
  o = run(program("-C ../board --check"));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("kel_lst: kel_lst.cfg not found in \"" + fs::canonical("../board").string() +
                       "\": --check asks no set-up questions; run kel_lst without it in a "
                       "terminal\nResult: a run would fail\n"),
            std::string::npos)
      << o.out;
  EXPECT_FALSE(fs::exists("../board/kel_lst.cfg"));
}

// The lines of `text` that are warnings.
std::string warningLines(const std::string& text) {
  std::string lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (text.compare(at, 18, "kel_lst: warning: ") == 0) lines += text.substr(at, end + 1 - at);
    at = end + 1;
  }
  return lines;
}

// With --new-since, --check counts the lines the new-files list would leave
// out for want of a date, as the run does, and writes no list.
TEST_F(OptionRun, CheckWarnsAsTheNewFilesListWould) {
  fs::remove_all("../board");
  fs::copy(kGolden / "new_files" / "board", "../board", fs::copy_options::recursive);
  const std::string args = "-C ../board --new-since=1994-01-01 --new-list=NEW.TXT";
  Outcome check = run(program(args + " --check"));
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(warningLines(check.out),
            "kel_lst: warning: new-files list: 2 file lines without a readable date (MM-DD-YY at "
            "columns 23-30) left out\n")
      << check.out;
  EXPECT_FALSE(fs::exists("../board/NEW.TXT"));
  Outcome ran = run(program(args));
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, warningLines(check.out));
}

// The first byte of `text` that is a control other than the line end, as
// "\xHH at N", or "".
std::string rawControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      char at[32];
      std::snprintf(at, sizeof at, "\\x%02X at %zu", c, i);
      return at;
    }
  }
  return "";
}

// Directory names, descriptions and area codes typed into the board's files
// reach --check's report and --verbose's lines escaped, never raw.
TEST_F(OptionRun, TextsOfTheBoardReachTheReportAndTheProgressEscaped) {
  writeFile("../board/CATS.DAT",
            "\"U\x1b]0;owned\x07TILITY\",\"UTL\",\"Disk, \x1b[2Jfile\x9b"
            "31m tools\"\r\n"
            "\"U\x1b]0;owned\x07TIL2\",\"COM\",\"Modem\x7f\"\r\n"
            "bad\x1b[2J line\r\n");
  writeFile("../board/KEL.DAT", record("ONE.ZIP", 1234, "01-15-94", "UTL") +
                                    record("TWO.ZIP", 5, "01-15-94", "Z\x1bZ"));
  Outcome check = run(program("-C ../board --check"));
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(rawControl(check.out), "") << check.out;
  for (const char* shown : {
           "  \"CATS.DAT\" line 1, \"U\\x1B]0;owned\\x07TILITY\": listed as "
           "\"\\x1B[2Jfile\\x9B31m tools\"\n",
           "  \"U\\x1B]0;owned\": 2 names from line 1: \"U\\x1B]0;owned\\x07TILITY\", and 1 more\n",
           "  \"CATS.DAT\" line without its fields: 3\n",
           "  by area code: Z\\x1BZ (1)\n",
       }) {
    EXPECT_NE(check.out.find(shown), std::string::npos) << shown << "\n" << check.out;
  }
  Outcome verbose = run(program("-C ../board --verbose"));
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_EQ(rawControl(verbose.err), "") << verbose.err;
  EXPECT_EQ(verbose.err.rfind("1/2 U\\x1B]0;owned\\x07TILITY: 1 file, 1,234 bytes\n"
                              "2/2 U\\x1B]0;owned\\x07TIL2: 0 files, 0 bytes\n",
                              0),
            0u)
      << verbose.err;
}

}  // namespace
}  // namespace kel::testing
