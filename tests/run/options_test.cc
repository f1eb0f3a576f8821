// The sysop's options: how the command line is parsed, and what each option
// does to a run of the built program on a copy of the demo board.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include "run/options.h"
#include "run/run_support.h"

namespace kel::testing {
namespace {

const fs::path kProgram = fs::path(KEL_BIN_DIR) / "kel_lst";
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
  };
  for (const auto& c : cases) {
    CommandLine cl = parse(c.words);
    EXPECT_TRUE(cl.stop);
    EXPECT_EQ(cl.exitStatus, 2);
    EXPECT_EQ(cl.error, c.error);
  }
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

// faketime fixes the documents' stamp; a sanitizer build must let it load first.
std::string program(const std::string& args) {
  return "ASAN_OPTIONS=verify_asan_link_order=0 faketime '1992-12-21 21:05:00' '" +
         kProgram.string() + "' " + args;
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
  EXPECT_EQ(o.err, "");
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

}  // namespace
}  // namespace kel::testing
