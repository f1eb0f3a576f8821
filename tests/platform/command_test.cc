#include "platform/command.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

TEST(ShellInterpreter, RunsInTheShellWithHelpersFirstOnPath) {
  testing::TempDir dir;
  dir.write("hello", "#!/bin/sh\necho helper \"$@\" > \"$OUT\"\nexit 3\n");
  chmod(dir.file("hello").c_str(), 0755);
  // The script learns where to write from the environment, which the shell and the helper inherit
  // from this process.
  setenv("OUT", dir.file("out").c_str(), 1);
  ShellInterpreter sh(dir.path());
  // The shell splits the line into words, so the double blank and the trailing one vanish: "hello
  // a  b " makes the helper write "helper a b".
  CommandResult r = sh.run("hello a  b ");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_FALSE(r.succeeded());
  EXPECT_EQ(dir.read("out"), "helper a b\n");
  EXPECT_TRUE(sh.run("true").succeeded());
  // $$ is the shell's own process id, so the shell itself dies by the signal instead of exiting
  // with a status.
  EXPECT_EQ(sh.run("kill -TERM $$").signal, SIGTERM);
  EXPECT_EQ(sh.run("no-such-program-here 2>/dev/null").exitStatus, 127);
}

// Side by side: each command runs in its own directory and reports its own
// status and words, whatever the order it is waited for in; one that cannot
// be started says why; each takes signals as its caller does, though it is
// started on another thread.
TEST(ShellInterpreter, CommandsSideBySideEachReportTheirOwn) {
  testing::TempDir dir;
  dir.write("mark", "#!/bin/sh\npwd > here\necho \"said $1\" >&2\nexit $1\n");
  chmod(dir.file("mark").c_str(), 0755);
  ShellInterpreter sh(dir.path());
  ASSERT_TRUE(sh.runsSideBySide());
  std::vector<int> ids;
  for (int i = 0; i < 12; ++i) {
    const std::string sub = dir.file("d" + std::to_string(i));
    std::filesystem::create_directory(sub);
    ids.push_back(sh.start("mark " + std::to_string(i), sub));
  }
  const int missing = sh.start("mark 1", dir.file("none"));
  const int killed = sh.start("kill -TERM $$", dir.path());
  EXPECT_EQ(sh.finish(killed, {}).signal, SIGTERM);
  const CommandResult r = sh.finish(missing, {});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, "No such file or directory");
  for (int i = 11; i >= 0; --i) {
    const std::string sub = "d" + std::to_string(i);
    const CommandResult c = sh.finish(ids[static_cast<size_t>(i)], {});
    EXPECT_EQ(c.exitStatus, i);
    EXPECT_EQ(c.words(), "said " + std::to_string(i));
    EXPECT_EQ(dir.read(sub + "/here"), std::filesystem::canonical(dir.file(sub)).string() + "\n");
  }
}

// What is still at work, without waiting for the oldest: one that ends is
// seen at the next look, and a wait for any end returns at the first.
TEST(ShellInterpreter, TellsWhichCommandsSideBySideStillWork) {
  testing::TempDir dir;
  ShellInterpreter sh(dir.path());
  const int slow = sh.start("sleep 30", dir.path());  // ended by abandonAll()
  const int quick = sh.start("true", dir.path());
  while (!sh.ended(quick)) sh.waitForAnEnd({});
  EXPECT_FALSE(sh.ended(slow));
  EXPECT_EQ(sh.running(), 1u);
  EXPECT_TRUE(sh.finish(quick, {}).succeeded());
  sh.abandonAll();
  EXPECT_EQ(sh.running(), 0u);
  // Starts that fail end too, though no child ever ends to say so.
  std::vector<int> failed;
  for (int i = 0; i < 50; ++i) failed.push_back(sh.start("true", dir.file("none")));
  sh.waitForAnEnd({});
  EXPECT_EQ(sh.running(), 0u);
  for (const int id : failed) EXPECT_FALSE(sh.finish(id, {}).started);
}

// Whatever the install layout, the helpers are found from the program's own
// directory (here the test binary's), never from the current one.
// A command kept off the terminal: the caller is told once that it takes a
// while (to draw the screen then), and it runs and reports as any other.
TEST(ShellInterpreter, ACommandOffTheTerminalTellsOnceThatItIsSlow) {
  testing::TempDir dir;
  ShellInterpreter sh(dir.path());
  int told = 0;
  // The first sleep makes the command slow enough to trigger the callback; the second keeps it
  // running afterwards, so a repeated call would raise the count above 1.
  CommandResult r =
      sh.runOffTerminal("sleep 0.3; echo late >&2; sleep 0.1; exit 4", [&] { ++told; });
  EXPECT_EQ(told, 1);
  EXPECT_EQ(r.exitStatus, 4);
  EXPECT_EQ(r.words(), "late");
  EXPECT_TRUE(sh.runOffTerminal("true", {}).succeeded());
}

// Standard output on a pseudo-terminal while the guard stands, as when
// the run keeps the status screen.
class OutputOnATerminal {
 public:
  OutputOnATerminal() {
    std::fflush(stdout);
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    saved_ = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
  }
  ~OutputOnATerminal() {
    restore();
    for (int fd : {master_, slave_})
      if (fd >= 0) ::close(fd);
  }
  bool ready() const { return saved_ >= 0 && isatty(STDOUT_FILENO); }
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  // What reached the terminal so far.
  std::string shown() const {
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) all.append(buf, n);
    return all;
  }

 private:
  int master_ = -1, slave_ = -1, saved_ = -1;
};

// Started side by side while standard output is a terminal, a command
// writes its standard output where its standard error goes, the direct
// start and the shell alike; a redirection of its own still wins, and
// one run in turn has the terminal as before.
TEST(ShellInterpreter, ACommandSideBySideWritesNothingOnTheTerminal) {
  testing::TempDir dir;
  dir.write("chatty", "#!/bin/sh\necho out-$1\necho err-$1 >&2\n");
  chmod(dir.file("chatty").c_str(), 0755);
  ShellInterpreter sh(dir.path());
  struct Case {
    std::string command;
    std::string said;  // in finish()'s result
  };
  const Case cases[] = {
      {"chatty direct", "out-direct\nerr-direct\n"},
      {"chatty shell; echo more", "out-shell\nerr-shell\nmore\n"},
      {"chatty filed >out", "err-filed\n"},
  };
  std::vector<CommandResult> results;
  std::string sideBySide, inTurn;
  {
    OutputOnATerminal terminal;
    ASSERT_TRUE(terminal.ready());
    for (const Case& c : cases) results.push_back(sh.finish(sh.start(c.command, dir.path()), {}));
    sideBySide = terminal.shown();
    results.push_back(sh.run("echo in-turn"));
    inTurn = terminal.shown();
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].command);
    EXPECT_TRUE(results[i].succeeded());
    EXPECT_EQ(results[i].said, cases[i].said);
  }
  EXPECT_EQ(dir.read("out"), "out-filed\n");
  EXPECT_EQ(sideBySide, "");
  EXPECT_TRUE(results.back().succeeded());
  EXPECT_EQ(inTurn, "in-turn\r\n");
}

TEST(HelperDirectory, IsTakenFromTheProgramsDirectoryInAnyLayout) {
  const std::filesystem::path exeDir =
      std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::filesystem::path top = exeDir.parent_path();
  testing::TempDir elsewhere;
  const std::filesystem::path cwd = std::filesystem::current_path();
  // From an unrelated current directory, a lookup that depended on it would give another path. The
  // directory belongs to the whole process, so it is put back at the end.
  std::filesystem::current_path(elsewhere.path());
  const struct {
    const char* fromProgramDir;
    std::filesystem::path expected;
  } cases[] = {
      {"../libexec/kel_lst", top / "libexec" / "kel_lst"},
      {"../lib/kel_lst", top / "lib" / "kel_lst"},
      {"../lib/x86_64-linux-gnu/kel_lst", top / "lib" / "x86_64-linux-gnu" / "kel_lst"},
      {"helpers/kel_lst", exeDir / "helpers" / "kel_lst"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(helperDirectory(c.fromProgramDir), c.expected.string()) << c.fromProgramDir;
  }
  std::filesystem::current_path(cwd);
}

TEST(ShellInterpreter, HelperWithRedirectionsReadsAndWritesTheNamedFiles) {
  testing::TempDir dir;
  dir.write("upper", "#!/bin/sh\ntr a-z A-Z\n");
  chmod(dir.file("upper").c_str(), 0755);
  dir.write("in", "abc\r\n");
  ShellInterpreter sh(dir.path());
  EXPECT_TRUE(sh.run("upper <" + dir.file("in") + " > " + dir.file("out")).succeeded());
  EXPECT_EQ(dir.read("out"), "ABC\r\n");
  // An input that cannot be opened is the shell's to report: no output file.
  CommandResult r =
      sh.run("upper <" + dir.file("missing") + " >" + dir.file("out2") + " 2>/dev/null");
  EXPECT_TRUE(r.started);
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_FALSE(fileExists(dir.file("out2")));
  r = sh.run("upper <" + dir.file("missing") + " >" + dir.file("out2"));
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_FALSE(fileExists(dir.file("out2")));
}

TEST(SimpleCommand, OnlyLinesTheShellTakesWordForWord) {
  struct Case {
    const char* line;
    bool simple;
    std::vector<std::string> words;
    const char* input;
    const char* output;
  };
  // Redirections may stand between words and are taken out of them: "a >x b" gives the words a and
  // b with output x. An empty input or output means no redirection.
  const Case cases[] = {
      {"sort.exe <hold_fil >new_fil", true, {"sort.exe"}, "hold_fil", "new_fil"},
      {"qsort.exe hold_fil new_fil", true, {"qsort.exe", "hold_fil", "new_fil"}, "", ""},
      {" pkzip MLIST  MLIST.TXT ", true, {"pkzip", "MLIST", "MLIST.TXT"}, "", ""},
      {"a < x\t> /d/y-1,2+3:4@5", true, {"a"}, "x", "/d/y-1,2+3:4@5"},
      {"a >x b", true, {"a", "b"}, "", "x"},
      {"", false, {}, "", ""},
      {"   ", false, {}, "", ""},
      {"<x", false, {}, "", ""},
      {"a >", false, {}, "", ""},
      {"a 2>x", false, {}, "", ""},
      {"a >>x", false, {}, "", ""},
      {"a <x <y", false, {}, "", ""},
      {"a;b", false, {}, "", ""},
      {"a $HOME", false, {}, "", ""},
      {"a 'b c'", false, {}, "", ""},
      {"a|b", false, {}, "", ""},
      {"a *", false, {}, "", ""},
      {"X=1 a", false, {}, "", ""},
      {"pkzip C:\\BBS\\MLIST", false, {}, "", ""},
  };
  for (const Case& c : cases) {
    std::optional<SimpleCommand> cmd = parseSimpleCommand(c.line);
    // A mismatch must stop the test here, since the checks below dereference the result.
    ASSERT_EQ(cmd.has_value(), c.simple) << c.line;
    if (!cmd) continue;
    EXPECT_EQ(cmd->words, c.words) << c.line;
    EXPECT_EQ(cmd->input, c.input) << c.line;
    EXPECT_EQ(cmd->output, c.output) << c.line;
  }
}

TEST(CommandFailure, OneWordingForEveryWayACommandFails) {
  struct Case {
    CommandResult result;
    const char* text;
  };
  // The leading values are started, exit status and signal; a status of -1 goes with a command
  // that never exited by itself.
  const Case cases[] = {
      {{true, 3, 0, "", ""}, "\"sort.exe <hold_fil >new_fil\" exited with status 3"},
      {{true, -1, 9, "", ""}, "\"sort.exe <hold_fil >new_fil\" killed by signal 9"},
      {{false, -1, 0, "Permission denied", ""},
       "\"sort.exe <hold_fil >new_fil\" cannot be started: Permission denied"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandFailure("sort.exe <hold_fil >new_fil", c.result), c.text);
  }
}

}  // namespace
}  // namespace kel
