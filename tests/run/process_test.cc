// The built program as a process: options, a whole run with the clock fixed
// by the faketime library, and the error ends with their exit status and message.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "kel_version.h"
#include "support/demo_board.h"
#include "support/end_to_end.h"
#include "support/fakes.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

namespace kel::testing {
namespace {

const fs::path kDemo = fs::path(KEL_SOURCE_DIR) / "examples" / "demo";
const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `command` in the current directory with no terminal and no input.
Outcome run(const std::string& command) {
  int rc = std::system((command + " </dev/null >stdout.txt 2>stderr.txt").c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.out = readFile("stdout.txt");
  o.err = readFile("stderr.txt");
  fs::remove("stdout.txt");
  fs::remove("stderr.txt");
  return o;
}

// The program with the clock of the golden files.
std::string program(const fs::path& exe = kProgram) {
  return fixedClockPrefix() + "'" + exe.string() + "'";
}

void setLine(const std::string& cfg, int line, const std::string& value) {
  std::string text = readFile(cfg);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  lines.at(line - 1) = value;
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  writeFile(cfg, out);
}

TEST(Process, OptionsAndABadCommandLine) {
  ScratchDir dir("options");
  fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
  std::vector<std::string> board = listDir(".");
  const std::string exe = "'" + kProgram.string() + "'";

  for (const char* asked : {" --help", " -h"}) {
    Outcome help = run(exe + asked);
    EXPECT_EQ(help.status, 0) << asked;
    EXPECT_EQ(help.out.rfind("Usage: kel_lst [OPTION]...\n", 0), 0u) << help.out;
  }
  Outcome version = run(exe + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kel_lst 2.00", 0), 0u) << version.out;
  // GNU style: the version alone on the first line, then copyright and licence.
  EXPECT_EQ(version.out.substr(version.out.find('\n') + 1),
            "Copyright (C) 2026 the kel_lst authors.\n"
            "License MIT: <https://opensource.org/license/mit>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");

  // Each bad command line names the argument that was not expected.
  const struct {
    const char* args;
    const char* named;
  } bad[] = {
      {"-x", "-x"},
      {"-hx", "-x"},
      {"--bogus", "--bogus"},
      {"MLIST.TXT", "MLIST.TXT"},
      {"-- MLIST.TXT", "MLIST.TXT"},
      {"-- --help", "--help"},
      {"--help --version", "--version"},
      {"--version --help", "--help"},
  };
  for (const auto& b : bad) {
    Outcome o = run(exe + " " + b.args);
    EXPECT_EQ(o.status, 2) << b.args;
    EXPECT_EQ(o.err.rfind(std::string("kel_lst: unexpected argument: ") + b.named + "\n", 0), 0u)
        << b.args << ": " << o.err;
  }
  // A drive mapping that cannot be one, or a letter mapped twice.
  const struct {
    const char* args;
    const char* error;
  } badDrives[] = {
      {"--drive C=/srv", "--drive C=/srv: expected a drive letter, a colon, = and a directory"},
      {"--drive=C:", "--drive C:: expected a drive letter"},
      {"--drive c:=/a --drive=C:=/b", "--drive C:=/b: drive C: is already mapped to /a"},
      {"--drive", "option requires an argument: --drive"},
  };
  for (const auto& b : badDrives) {
    Outcome o = run(exe + " " + b.args);
    EXPECT_EQ(o.status, 2) << b.args;
    EXPECT_EQ(o.err.rfind(std::string("kel_lst: ") + b.error, 0), 0u) << b.args << ": " << o.err;
  }
  EXPECT_EQ(listDir("."), board);  // nothing was written
}

// What --help and --version print must reach its file, or the run says so.
// The manual page is written by hand: it must name the release the
// program shows (the build's version, less any build suffix).
TEST(Process, TheManualPageNamesTheRelease) {
  const std::string page = readFile(fs::path(KEL_SOURCE_DIR) / "doc" / "kel_lst.1");
  const std::string title = page.substr(0, page.find('\n'));
  EXPECT_NE(title.find("\"kel_lst " KEL_RELEASE "\""), std::string::npos) << title;
}

// Each option --help lists is described in the manual's OPTIONS and in the
// README's Options table: an option added to one is not missing from the
// others.
TEST(Process, EveryOptionOfTheHelpIsInTheManualAndTheReadme) {
  ScratchDir dir("help");
  Outcome help = run("'" + kProgram.string() + "' --help");
  ASSERT_EQ(help.status, 0);
  const std::string page = readFile(fs::path(KEL_SOURCE_DIR) / "doc" / "kel_lst.1");
  const size_t from = page.find("\n.SH OPTIONS\n"), to = page.find("\n.SH ", from + 1);
  ASSERT_NE(from, std::string::npos);
  const std::string options = page.substr(from, to - from);
  const std::string readme = readFile(fs::path(KEL_SOURCE_DIR) / "README.md");
  const size_t table = readme.find("\n## Options\n");
  ASSERT_NE(table, std::string::npos);
  const std::string readmeOptions = readme.substr(table, readme.find("\n## ", table + 1) - table);

  // The option lines: "  -C, --directory=DIR ..." and "      --check ...".
  const std::regex optionLine("^(?:  (-[A-Za-z]), |      )(--[a-z0-9-]+)");
  std::istringstream lines(help.out);
  int listed = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, optionLine)) continue;
    ++listed;
    for (const std::string& name : {m[1].str(), m[2].str()}) {
      if (name.empty()) continue;
      std::string escaped;  // the manual writes each - as \-
      for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(options.find(escaped), std::string::npos) << name << " in the manual's OPTIONS";
      EXPECT_NE(readmeOptions.find("`" + name), std::string::npos)
          << name << " in the README's Options";
    }
  }
  EXPECT_EQ(listed, 12) << help.out;
}

TEST(Process, HelpAndVersionReportAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir("full");
  for (const char* asked : {" --help", " --version"}) {
    int rc = std::system(("'" + kProgram.string() + "'" + asked +
                          " >/dev/full 2>stderr.txt").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << asked;
    EXPECT_EQ(readFile("stderr.txt"), "kel_lst: write error: No space left on device\n") << asked;
  }
}

TEST(Process, TheDemoBoardWithTheClockFixed) {
  ScratchDir dir("demo");
  fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
  Outcome o = run(program());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, kDemoWarnings);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(readFile("MLIST.TXT") == readFile(kGolden / "demo" / "expected" / "MLIST.TXT"));
  EXPECT_TRUE(readFile("BULLET1.TXT") == readFile(kGolden / "demo" / "expected" / "BULLET1.TXT"));
  // The archiver got the finished list; the work files are gone.
  ASSERT_TRUE(fs::exists("MLIST.ZIP"));
  EXPECT_EQ(run("unzip -p MLIST.ZIP MLIST.TXT").out, readFile("MLIST.TXT"));
  EXPECT_FALSE(fs::exists("hold_fil"));
  EXPECT_FALSE(fs::exists("new_fil"));
}

TEST(Process, ARunWithoutCategoriesStillArchivesAndDeletesOnlyTheText) {
  ScratchDir dir("nocat");
  fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
  writeFile("CATS.DAT", "");
  setLine("kel_lst.cfg", 7, "y");
  Outcome o = run(program());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists("MLIST.TXT"));
  EXPECT_TRUE(fs::exists("MLIST.ZIP"));
  EXPECT_TRUE(fs::exists("BULLET1.TXT"));
  EXPECT_EQ(listDir("."), (std::vector<std::string>{"AD.TXT", "BULLET1.TXT", "CATS.DAT", "KEL.DAT",
                                                    "KEL2.DAT", "MLIST.ZIP", "kel_lst.cfg"}));
}

TEST(Process, DeleteAnswerWithoutArchiverKeepsTheTextAndWarns) {
  ScratchDir dir("noarc");
  fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
  setLine("kel_lst.cfg", 6, "Z");
  setLine("kel_lst.cfg", 7, "y");
  Outcome o = run(program());
  EXPECT_EQ(o.status, 0);
  // An upper-case Z selects no archiver, as it always did, and is told of.
  EXPECT_EQ(o.err,
            "kel_lst: warning: kel_lst.cfg line 6 (compression type): \"Z\" selects no archiver; "
            "the letters are z, a, l and p in lower case\n" +
                std::string(kDemoWarnings) +
                "kel_lst: warning: Directory Text File kept: \"MLIST.TXT\": the delete answer is y but no "
            "archiver is selected\n");
  EXPECT_TRUE(fs::exists("MLIST.TXT"));
}

// Each error end: exit status 1, one line on standard error, last night's
// documents as they were, and no temporary or work file left.
TEST(Process, ErrorEnds) {
  struct Case {
    const char* name;
    int line;            // the kel_lst.cfg line to change, or 0
    const char* value;
    bool failingSorter;  // run from an install whose sort.exe fails
    const char* message;
    bool afterTheInputs = false;  // the demo's warning comes first
  };
  const Case cases[] = {
      // The Category File's warning comes before a later error.
      {"missing KEL file", 3, "NOKEL.DAT", false,
       "kel_lst: cannot open: \"NOKEL.DAT\": No such file or directory\n", true},
      {"unwritable output directory", 4, "AD.TXT/MLIST.TXT", false,
       "kel_lst: kel_lst.cfg line 4 (Directory Text File): cannot create a temporary file in \"AD.TXT\" for \"AD.TXT/MLIST.TXT\": Not a directory\n"},
      {"output names an input", 8, "./KEL2.DAT", false,
       "kel_lst: refusing to overwrite: \"KEL2.DAT\": the bulletin is a continuation file of the KEL "
       "file\n"},
      {"failing sorter", 0, "", true,
       "kel_lst: sort failed: \"sort.exe <hold_fil >new_fil\" exited with status 3\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("errors");
    fs::create_directory("board");
    fs::copy(kDemo, "board", fs::copy_options::recursive);
    fs::path exe = kProgram;
    if (c.failingSorter) {
      // An install of its own, whose helper directory holds a sorter that fails.
      // Laid out as this build lays out its helpers beside the program.
      const fs::path helpers =
          fs::path("install/bin") / fs::path(KEL_HELPER_DIR).lexically_relative(KEL_BIN_DIR);
      fs::create_directories("install/bin");
      fs::create_directories(helpers);
      fs::copy_file(kProgram, "install/bin/kel_lst");
      writeFile(helpers / "sort.exe", "#!/bin/sh\nexit 3\n");
      fs::permissions(helpers / "sort.exe", fs::perms::owner_all);
      exe = dir.path() / "install/bin/kel_lst";
    }
    fs::current_path("board");
    if (c.line) setLine("kel_lst.cfg", c.line, c.value);
    writeFile("MLIST.TXT", "last night's list\r\n");
    writeFile("BULLET1.TXT", "last night's bulletin\r\n");
    std::vector<std::string> before = listDir(".");

    Outcome o = run(program(exe));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, (c.afterTheInputs ? std::string(kDemoWarnings) : "") + c.message);
    EXPECT_EQ(readFile("MLIST.TXT"), "last night's list\r\n");
    EXPECT_EQ(readFile("BULLET1.TXT"), "last night's bulletin\r\n");
    EXPECT_EQ(listDir("."), before);
    fs::current_path(dir.path());
  }
}

// The demo board as a DOS program keeps it on Linux: every file in lower
// case (kel_lst.cfg as KEL_LST.CFG), the settings and the continuation marker
// in upper case, and lower-case documents and archive from last night.
void makeDosBoard(const fs::path& dir, const std::string& settingsPrefix) {
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(kDemo)) {
    std::string name = e.path().filename().string();
    if (name == "kel_lst.cfg") continue;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::copy_file(e.path(), dir / name);
  }
  const std::string p = settingsPrefix;
  writeFile(dir / "KEL_LST.CFG", "Harbor Light BBS\r\n" + p + "CATS.DAT\r\n" + p + "KEL.DAT\r\n" + p +
                                     "MLIST.TXT\r\n" + p + "MLIST\r\nz\r\nn\r\n" + p +
                                     "BULLET1.TXT\r\n" + p + "AD.TXT\r\n");
  writeFile(dir / "mlist.txt", "last night's list\r\n");
  writeFile(dir / "bullet1.txt", "last night's bulletin\r\n");
  writeFile(dir / "HOLD_FIL", "left by an interrupted run\r\n");
  writeFile(dir / "Other.Txt", "another member\r\n");
  int status = 0;
  commandOutput("cd '" + dir.string() + "' && '" + KEL_HELPER_DIR + "/pkzip' mlist mlist.txt && '" +
                    KEL_HELPER_DIR + "/pkzip' mlist Other.Txt",
                &status);
  ASSERT_EQ(status, 0);
  fs::remove(dir / "Other.Txt");
}

// The demo's description cut at a comma, its Category File named as the
// board's DOS names resolve it.
const std::regex kDemoWarningOnDos(
    "kel_lst: warning: 1 Category File description cut at a comma: it is line 3 of \"[^\"]*cats\\.dat\", "
    "listed as \"arcade and adventure\"\n");
const std::string demoWarningOnDos =
    "kel_lst: warning: 1 Category File description cut at a comma: it is line 3 of \"cats.dat\", "
    "listed as \"arcade and adventure\"\n";

// Given a board kept by DOS, in any letter case, with its kel_lst.cfg as DOS
// wrote it, the run writes the documents of the same board with matching
// names, with only the demo's warning, and replaces last night's files in place.
TEST(Process, ABoardKeptByDosGivesTheDocumentsOfMatchingNames) {
  struct Case {
    const char* name;
    const char* prefix;  // before every name in kel_lst.cfg
    const char* where;   // the board's directory, under the scratch directory
    const char* options;
  } cases[] = {
      {"drive and directory", "C:\\BBS\\", "drive_c/bbs", " --drive C:=.."},
      {"rooted on the current directory's drive", "\\BBS\\", "drive_c/bbs", " --drive=c:=.."},
      {"plain names of the current directory", "", "board", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("dos");
    makeDosBoard(c.where, c.prefix);
    fs::current_path(c.where);
    Outcome o = run(program() + c.options);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::regex_match(o.err, kDemoWarningOnDos)) << o.err;
    EXPECT_TRUE(readFile("mlist.txt") == readFile(kGolden / "demo" / "expected" / "MLIST.TXT"));
    EXPECT_TRUE(readFile("bullet1.txt") ==
                readFile(kGolden / "demo" / "expected" / "BULLET1.TXT"));
    // Replaced in place: no second list, no second archive, no work file left.
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"KEL_LST.CFG", "ad.txt", "bullet1.txt",
                                                      "cats.dat", "kel.dat", "kel2.dat",
                                                      "mlist.txt", "mlist.zip"}));
    EXPECT_EQ(run("unzip -Z1 mlist.zip").out, "mlist.txt\nOther.Txt\n");
    EXPECT_EQ(run("unzip -p mlist.zip mlist.txt").out, readFile("mlist.txt"));
    fs::current_path(dir.path());
  }
}

// Names that cannot be resolved: an unmapped drive or an ambiguous name is an
// error for a setting and the chain's usual warning for a continuation file;
// shell syntax in a name is only a strange name.
TEST(Process, DosNamesThatCannotBeResolved) {
  ScratchDir dir("dosfaults");
  makeDosBoard("board", "");
  fs::current_path("board");
  setLine("KEL_LST.CFG", 2, "D:\\BBS\\CATS.DAT");
  Outcome o = run(program() + " --drive C:=/");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "kel_lst: kel_lst.cfg line 2 (Category File): \"D:\\BBS\\CATS.DAT\": drive D: is not "
            "mapped (give --drive D:=DIR)\n");

  setLine("KEL_LST.CFG", 2, "CATS.DAT");
  writeFile("Cats.Dat", "");
  o = run(program());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "kel_lst: kel_lst.cfg line 2 (Category File): \"CATS.DAT\": ambiguous: "
                   "\"Cats.Dat\" and \"cats.dat\" both match\n");
  fs::remove("Cats.Dat");
  EXPECT_EQ(readFile("mlist.txt"), "last night's list\r\n");

  o = run(program() + " --drive C:=/no/such/dir");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "kel_lst: --drive C:=/no/such/dir: No such file or directory\n");

  // The chain ends with a warning; the run completes.
  writeFile("Kel2.Dat", "");
  o = run(program());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "kel_lst: warning: cannot open continuation file \"KEL2.DAT\": ambiguous: "
                   "\"Kel2.Dat\" and \"kel2.dat\" both match; the chain ends there\n" +
                       demoWarningOnDos);
  fs::remove("Kel2.Dat");
  const std::string kel = readFile("kel.dat");
  std::string onDriveD = kel;
  onDriveD.replace(onDriveD.find("(KEL2.DAT)"), 10, "(D:KEL2.D)");
  writeFile("kel.dat", onDriveD);
  o = run(program());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "kel_lst: warning: cannot open continuation file \"D:KEL2.D\": drive D: is not "
                   "mapped (give --drive D:=DIR); the chain ends there\n" +
                       demoWarningOnDos);
  writeFile("kel.dat", kel);

  // A document is never an input, whatever case either is written in.
  setLine("KEL_LST.CFG", 8, "KEL2.DAT");
  o = run(program());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "kel_lst: refusing to overwrite: \"kel2.dat\": the bulletin is a continuation "
                   "file of the KEL file\n");
  setLine("KEL_LST.CFG", 8, "BULLET1.TXT");

  const std::string database = readFile("kel2.dat");
  setLine("KEL_LST.CFG", 4, "MLIST>KEL2.DAT");
  o = run(program());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile("kel2.dat"), database);
  EXPECT_TRUE(readFile("MLIST>KEL2.DAT") == readFile(kGolden / "demo" / "expected" / "MLIST.TXT"));
  EXPECT_EQ(run("unzip -Z1 mlist.zip").out, "mlist.txt\nOther.Txt\nMLIST>KEL2.DAT\n");
}

TEST(Process, NoConfigurationAndNoTerminal) {
  ScratchDir dir("nocfg");
  fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
  fs::remove("kel_lst.cfg");
  std::vector<std::string> before = listDir(".");
  Outcome o = run(program());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "kel_lst: kel_lst.cfg not found in \"" + fs::current_path().string() +
                "\": run kel_lst in a terminal to answer the set-up questions\n");
  EXPECT_EQ(listDir("."), before);
}

}  // namespace
}  // namespace kel::testing
