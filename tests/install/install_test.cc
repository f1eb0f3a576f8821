// `cmake --install` of this build into a temporary prefix, which is then
// moved: the installed program must find its sorters and archivers beside
// itself, wherever the tree ends up, and the installed manual page must
// render cleanly.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/demo_board.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = KEL_BUILD_DIR;
const fs::path kSource = KEL_SOURCE_DIR;
const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";
// The layout this build was configured with, relative to the prefix.
const fs::path kBinDir = KEL_INSTALL_BINDIR;
const fs::path kHelperDir = fs::path(KEL_INSTALL_LIBEXECDIR) / "kel_lst";
// The package's layout (KEL_DEBIAN_PACKAGE) gzips the manual page.
const bool kDebian = KEL_DEBIAN_LAYOUT;
const fs::path kManPage =
    fs::path(KEL_INSTALL_MANDIR) / "man1" / (kDebian ? "kel_lst.1.gz" : "kel_lst.1");
const fs::path kDocDir = KEL_INSTALL_DOCDIR;

using kel::testing::readFile;
using kel::testing::writeFile;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `command` through the shell in `dir`, with no terminal and no input.
Outcome run(const fs::path& dir, const std::string& command) {
  const fs::path out = dir / ".out", err = dir / ".err";
  std::string line = "cd " + quoted(dir) + " && " + command + " </dev/null >" + quoted(out) +
                     " 2>" + quoted(err);
  int rc = std::system(line.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.out = readFile(out);
  o.err = readFile(err);
  fs::remove(out);
  fs::remove(err);
  return o;
}

// Regular files under `root`, as paths relative to it, sorted.
std::vector<std::string> filesUnder(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}


// Sets line `n` (from 1) of a CR LF file.
void setLine(const fs::path& file, int n, const std::string& value) {
  std::string text = readFile(file), out;
  size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find("\r\n", start);
    out += (line == n ? value : text.substr(start, end - start)) + "\r\n";
    start = end + 2;
  }
  writeFile(file, out);
}

class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new kel::testing::TempDir("install");
    root_ = scratch_->path();
    fs::create_directories(root_ / "moved");
    Outcome o = run(root_, quoted(KEL_CMAKE_COMMAND) + " --install " + quoted(kBuild) +
                               " --prefix " + quoted(root_ / "staged"));
    installLog_ = o.out + o.err;
    installed_ = o.status == 0;
    // Somewhere the build never heard of.
    if (installed_) fs::rename(root_ / "staged", prefix());
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }

  static fs::path prefix() { return root_ / "moved" / "prefix"; }
  static fs::path demo() { return prefix() / kDocDir / "examples/demo"; }

  // A fresh board directory holding a copy of `from`.
  static fs::path board(const std::string& name, const fs::path& from) {
    fs::path dir = root_ / "boards" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(from, dir, fs::copy_options::recursive);
    return dir;
  }

  // The program of the tree at `top`, with the clock of the golden files and
  // a PATH that holds none of our helpers.
  static std::string program(const fs::path& top = prefix(), const std::string& path = "/usr/bin:/bin") {
    return "env PATH=" + path +
           " " + kel::testing::fixedClockPrefix() +
           quoted(top / kBinDir / "kel_lst");
  }

  static kel::testing::TempDir* scratch_;
  static fs::path root_;
  static bool installed_;
  static std::string installLog_;
};

kel::testing::TempDir* Install::scratch_ = nullptr;
fs::path Install::root_;
bool Install::installed_ = false;
std::string Install::installLog_;

TEST_F(Install, PutsEveryFileWhereItBelongs) {
  if (kDebian) GTEST_SKIP() << "the package's files are checked by scripts/check-deb.sh";
  std::vector<std::string> programs = {(kBinDir / "kel_lst").string()};
  for (const char* helper : {"lha", "pak", "pkarc", "pkzip", "qsort.exe", "sort.exe"}) {
    programs.push_back((kHelperDir / helper).string());
  }
  // Source files installed as they are.
  std::vector<std::pair<std::string, fs::path>> copies = {
      {kManPage.string(), "doc/kel_lst.1"},
      {(kDocDir / "LICENSE").string(), "LICENSE"},
      {(kDocDir / "kel_lst-list.schema.json").string(), "doc/kel_lst-list.schema.json"},
  };
  for (const char* example : {"demo", "systemd"}) {
    for (const std::string& f : kel::testing::listDir(kSource / "examples" / example)) {
      copies.push_back({(kDocDir / "examples" / example / f).string(),
                        fs::path("examples") / example / f});
    }
  }
  std::vector<std::string> expected = programs;
  for (const auto& [installed, source] : copies) expected.push_back(installed);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesUnder(prefix()), expected);

  for (const std::string& f : programs) EXPECT_EQ(::access((prefix() / f).c_str(), X_OK), 0) << f;
  for (const auto& [installed, source] : copies) {
    EXPECT_NE(::access((prefix() / installed).c_str(), X_OK), 0) << installed;
    EXPECT_EQ(readFile(prefix() / installed), readFile(kSource / source)) << installed;
  }
}

// Every archiver letter, on the installed demo board: the documents of the
// golden run, and the archive of the letter's own format.
TEST_F(Install, TheInstalledProgramRunsTheDemoWithEachArchiver) {
  struct Case {
    const char* letter;
    const char* archive;
    size_t magicAt;
    std::string magic;
  };
  const Case cases[] = {
      {"z", "MLIST.ZIP", 0, std::string("PK\x03\x04", 4)},
      {"a", "MLIST.ARC", 0, "\x1a"},
      {"l", "MLIST.LZH", 2, "-lh"},
      {"p", "MLIST.PAK", 0, "\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    fs::path dir = board(std::string("demo_") + c.letter, demo());
    std::vector<std::string> before = kel::testing::listDir(dir);
    setLine(dir / "kel_lst.cfg", 6, c.letter);

    Outcome o = run(dir, program());
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, kel::testing::kDemoWarnings);
    EXPECT_TRUE(readFile(dir / "MLIST.TXT") == readFile(kGolden / "demo/expected/MLIST.TXT"));
    EXPECT_TRUE(readFile(dir / "BULLET1.TXT") == readFile(kGolden / "demo/expected/BULLET1.TXT"));
    ASSERT_TRUE(fs::exists(dir / c.archive));
    std::string archive = readFile(dir / c.archive);
    EXPECT_EQ(archive.substr(c.magicAt, c.magic.size()), c.magic);
    before.insert(before.end(), {"BULLET1.TXT", "MLIST.TXT", c.archive});
    std::sort(before.begin(), before.end());
    EXPECT_EQ(kel::testing::listDir(dir), before);  // no work file or temporary left
  }
}

// A category of 700 files goes through sort.exe, one of 701 through
// qsort.exe: both must be the installed ones.
TEST_F(Install, BothInstalledSortersAreFound) {
  fs::path dir = board("sorters", kGolden / "sort_700_701" / "board");
  Outcome o = run(dir, program());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(readFile(dir / "MLIST.TXT") == readFile(kGolden / "sort_700_701/expected/MLIST.TXT"));
  EXPECT_TRUE(readFile(dir / "BULLET1.TXT") ==
              readFile(kGolden / "sort_700_701/expected/BULLET1.TXT"));
}

// The helpers beside the program come before anything on the user's PATH,
// even working ones: a sort.exe that fails in the tree fails the run.
TEST_F(Install, TheHelpersBesideTheProgramComeFirst) {
  fs::path copy = root_ / "second";
  fs::remove_all(copy);
  fs::copy(prefix(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::path sorter = copy / kHelperDir / "sort.exe";
  fs::remove(sorter);
  writeFile(sorter, "#!/bin/sh\nexit 3\n");
  fs::permissions(sorter, fs::perms::owner_all);

  fs::path dir = board("first", demo());
  Outcome o = run(dir, program(copy, (prefix() / kHelperDir).string() + ":/usr/bin:/bin"));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, std::string(kel::testing::kDemoWarnings) +
                       "kel_lst: sort failed: \"sort.exe <hold_fil >new_fil\" exited with status 3\n");
  EXPECT_EQ(kel::testing::listDir(dir), kel::testing::listDir(demo()));
}

// The summary must fit one 80 x 25 screen with the prompt below it.
TEST_F(Install, TheHelpFitsAScreen) {
  Outcome o = run(root_, quoted(prefix() / kBinDir / "kel_lst") + " --help");
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_LE(std::count(o.out.begin(), o.out.end(), '\n'), 24);
  std::istringstream lines(o.out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(Install, TheManualPageRendersWithoutWarnings) {
  if (std::system("man --version >/dev/null 2>&1 && command -v nroff >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no man or no nroff here";
  }
  // --warnings=w turns on every groff warning.
  Outcome o = run(root_, "env MANWIDTH=80 man --warnings=w -l " +
                             quoted(prefix() / kManPage));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "CONFIGURATION", "EXIT STATUS"}) {
    EXPECT_NE(o.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
  // Examples in no-fill blocks are not wrapped: they must fit the width.
  std::istringstream lines(o.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t columns = 0;  // UTF-8 characters (hyphens may come out as U+2010)
    for (unsigned char ch : line) columns += (ch & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
  }
}

// mandoc's checker knows the conventions of manual pages beyond what
// groff warns about (the date in .TH, sections out of order, and so on).
TEST_F(Install, TheManualPagePassesMandocsChecks) {
  if (std::system("command -v mandoc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mandoc here";
  Outcome o = run(root_, "mandoc -Tlint " + quoted(prefix() / kManPage));
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.out + o.err, "");
}

}  // namespace
