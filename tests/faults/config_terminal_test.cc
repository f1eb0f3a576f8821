// kel_lst.cfg on a terminal: one that cannot be read, and answers to the
// set-up questions that cannot be written. The error line comes after the terminal is given
// back, and the board is left as it was.
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include "faults/faults_support.h"
#include "terminal/pty_support.h"
#include "support/end_to_end.h"

namespace kel::faults {
namespace {

// The program's output after it gave the terminal back: its messages.
std::string afterRestore(const std::string& raw) {
  size_t at = raw.rfind("\x1b[?1049l");
  return at == std::string::npos ? raw : raw.substr(at);
}

void expectTerminalGivenBack(const test::PtyTerminal& term) {
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.canonicalEcho());
}

TEST(ConfigurationOnATerminal, Unreadable) {
  Board board;
  fs::permissions(board / "kel_lst.cfg", fs::perms::none);
  const Snapshot before = board.snapshot();
  test::PtyTerminal term;
  ASSERT_TRUE(term.start(board.commandLine(true), {}, board.dir().string()));
  EXPECT_EQ(term.waitExit(), 1);
  expectTerminalGivenBack(term);
  EXPECT_NE(afterRestore(term.raw()).find("kel_lst: cannot open: \"kel_lst.cfg\": Permission denied\r\n"),
            std::string::npos)
      << term.raw();
  EXPECT_EQ(board.snapshot(), before);
}

// Answers the nine set-up questions.
void answerAll(test::PtyTerminal& term) {
  const auto& prompts = testing::kInstallPrompts;
  const char* answers[] = {"Faults Test BBS", "CATS.DAT", "KEL.DAT", "MLIST.TXT", "MLIST",
                           "z", "n", "BULLET1.TXT", "AD.TXT"};
  for (int q = 0; q < 9; ++q) {
    ASSERT_TRUE(term.waitForText(10, 14, prompts[q])) << "question " << q + 1;
    term.type(std::string(answers[q]) + "\r");
  }
}

// The questions are asked, and their answers cannot be kept: the
// directory does not allow writing, or a directory has the file's name.
TEST(ConfigurationOnATerminal, AnswersThatCannotBeWritten) {
  struct Case {
    bool readOnly;
    const char* reason;
  };
  for (const Case& c : {Case{true, "Permission denied"}, Case{false, "Is a directory"}}) {
    SCOPED_TRACE(c.reason);
    Board board;
    fs::remove(board / "kel_lst.cfg");
    if (!c.readOnly) fs::create_directory(board / "kel_lst.cfg");
    const Snapshot before = board.snapshot();
    std::vector<std::string> argv = board.commandLine(c.readOnly);
    if (c.readOnly) fs::permissions(board.dir(), fs::perms::owner_read | fs::perms::owner_exec);
    test::PtyTerminal term;
    ASSERT_TRUE(term.start(argv, {}, board.dir().string()));
    answerAll(term);
    EXPECT_EQ(term.waitExit(), 1);
    expectTerminalGivenBack(term);
    const std::string said = afterRestore(term.raw());
    EXPECT_NE(said.find("kel_lst: "), std::string::npos) << said;
    EXPECT_NE(said.find("kel_lst.cfg"), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    fs::permissions(board.dir(), fs::perms::owner_all);
    EXPECT_EQ(board.snapshot(), before);  // no kel_lst.cfg, no temporary
  }
}

// A link planted where the answers are written first, to a file outside
// the board: nothing standing there is opened or removed, so the set-up
// ends there and the link stays; once the sysop has removed it, the
// questions asked again complete.
TEST(ConfigurationOnATerminal, AnswersAreNotWrittenThroughAPlantedLink) {
  Board board;
  fs::remove(board / "kel_lst.cfg");
  const fs::path victim = board.dir().parent_path() / "victim";
  writeFile(victim, "not the board's\n");
  test::PtyTerminal term;
  ASSERT_TRUE(term.start(board.commandLine(false), {}, board.dir().string()));
  fs::create_symlink(victim, board / "kel_lst.cfg.kel-tmp");
  answerAll(term);
  EXPECT_EQ(term.waitExit(), 1);
  EXPECT_EQ(readFile(victim), "not the board's\n");
  EXPECT_FALSE(fs::exists(board / "kel_lst.cfg"));
  EXPECT_TRUE(fs::is_symlink(board / "kel_lst.cfg.kel-tmp"));
  fs::remove(board / "kel_lst.cfg.kel-tmp");
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
  test::PtyTerminal again;
  ASSERT_TRUE(again.start(board.commandLine(false), {}, board.dir().string()));
  answerAll(again);
  EXPECT_EQ(again.waitExit(), 0);
  EXPECT_EQ(readFile(victim), "not the board's\n");
  EXPECT_EQ(board.read("kel_lst.cfg").rfind("Faults Test BBS\r\nCATS.DAT\r\n", 0), 0u);
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// The status screen is in use when these come: a missing KEL file, a
// sorter that fails and an archiver that fails (their own words become
// the run's line, escaped).
TEST(ErrorsOnATerminal, TheScreenIsGivenBackBeforeTheMessage) {
  struct Case {
    const char* fault;
    const char* words;  // what the helper says on its standard error
    const char* message;
  };
  for (const Case& c :
       {Case{"KEL", "", "kel_lst: cannot open: \"KEL.DAT\": No such file or directory\r\n"},
        Case{"sort.exe", "sorter trouble", "kel_lst: sort failed: sorter trouble (exit status 3)\r\n"},
        Case{"pkzip", "pkzip: MLIST.ZIP: Not a \\033[2Jzip archive",
             "kel_lst: archiver failed: pkzip: MLIST.ZIP: Not a \\x1B[2Jzip archive (exit status "
             "3)\r\n"}}) {
    SCOPED_TRACE(c.fault);
    Board board;
    const std::string fault = c.fault;
    if (fault == "KEL") fs::remove(board / "KEL.DAT");
    else board.replaceHelper(fault, std::string("printf '") + c.words + "\\n' >&2; exit 3");
    const Snapshot before = board.snapshot();
    test::PtyTerminal term;
    ASSERT_TRUE(term.start(board.commandLine(false), {}, board.dir().string()));
    EXPECT_EQ(term.waitExit(), 1);
    expectTerminalGivenBack(term);
    const std::string said = afterRestore(term.raw());
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    // The helper's own words are in the run's line alone, not on the screen.
    if (*c.words) {
      const std::string first = std::string(c.words).substr(0, 10);
      EXPECT_EQ(term.raw().find(first), term.raw().find(c.message) + std::string(c.message).find(first))
          << term.raw();
    }
    EXPECT_EQ(term.raw().find("\x1b[2Jzip"), std::string::npos);
    EXPECT_EQ(board.snapshot(), before);
  }
}

// --strict is about the documents and their inputs: a terminal that cannot
// show the status screen (TERM=dumb in an editor's shell, an unknown TERM
// over ssh) is told of, and the night's run completes; a warning about the
// documents still fails it, counted alone.
TEST(ConfigurationOnATerminal, StrictDoesNotCountTheDisplay) {
  struct Case {
    const char* term;
    const char* why;
    bool commaCut;  // a description cut at a comma as well
  };
  for (const Case& c : {
           Case{"TERM=dumb", "the terminal type (TERM) is not set to one that can place the cursor",
                false},
           Case{"TERM=kel-no-such-term",
                "no terminal description for TERM=kel-no-such-term; set TERM (e.g. xterm-256color)",
                false},
           Case{"TERM=dumb", "the terminal type (TERM) is not set to one that can place the cursor",
                true},
       }) {
    SCOPED_TRACE(std::string(c.term) + (c.commaCut ? ", a comma" : ""));
    Board board;
    if (c.commaCut) {
      board.write("CATS.DAT",
                  "\"UTIL\",\"UTL\",\"Disk and file utilities\"\r\n\"COMM\",\"COM\",\"Modems, "
                  "terminals\"\r\n");
    }
    const Snapshot before = board.snapshot();
    std::vector<std::string> command = board.commandLine(false);
    command.push_back("--strict");
    test::PtyTerminal term;
    ASSERT_TRUE(term.start(command,
                           {c.term, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
                           board.dir().string()));
    const std::string display = std::string("kel_lst: warning: ") + c.why + "\r\n";
    if (!c.commaCut) {
      EXPECT_EQ(term.waitExit(), 0);
      EXPECT_EQ(term.raw(), display);
      EXPECT_NE(board.read("MLIST.TXT").find("Total Files in BBS"), std::string::npos);
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
      continue;
    }
    EXPECT_EQ(term.waitExit(), 1);
    EXPECT_EQ(term.raw(), display +
                              "kel_lst: warning: 1 Category File description cut at a comma: it is "
                              "line 2 of \"CATS.DAT\", listed as \"terminals\"\r\n"
                              "kel_lst: failed by --strict on 1 warning; last night's documents "
                              "stay\r\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

// A terminal whose TERM has no description: the run goes on without the
// status screen and says why; without kel_lst.cfg it says why the questions
// cannot be asked, and where it looked.
TEST(ConfigurationOnATerminal, UnknownTerminalType) {
  const std::string why =
      "no terminal description for TERM=kel-no-such-term; set TERM (e.g. xterm-256color)";
  for (bool withConfig : {true, false}) {
    SCOPED_TRACE(withConfig);
    Board board;
    if (!withConfig) fs::remove(board / "kel_lst.cfg");
    const Snapshot before = board.snapshot();
    test::PtyTerminal term;
    // The terminal library keeps a block it allocated for the entry it did
    // not find: not a leak of ours, so the sanitizer's leak report is off.
    ASSERT_TRUE(term.start(board.commandLine(false),
                           {"TERM=kel-no-such-term", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
                           board.dir().string()));
    EXPECT_EQ(term.waitExit(), withConfig ? 0 : 1);
    EXPECT_FALSE(term.altScreen());
    const std::string expected =
        withConfig ? "kel_lst: warning: " + why + "\r\n"
                   : "kel_lst: kel_lst.cfg not found in \"" + fs::canonical(board.dir()).string() +
                         "\": the set-up questions cannot be asked: " + why + "\r\n";
    EXPECT_EQ(term.raw(), expected);
    if (withConfig) {
      EXPECT_NE(board.snapshot(), before);
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    } else {
      EXPECT_EQ(board.snapshot(), before);
    }
  }
}

// Terminals without an alternate screen keep what the program leaves: it
// leaves them blank in their own colours, the cursor on the bottom row,
// after a run and after Ctrl-C in the set-up dialog alike.
TEST(TerminalEnd, WithoutAnAlternateScreenBlankInTheTerminalsColours) {
  for (const char* type : {"linux", "vt100"}) {
    for (bool dialog : {false, true}) {
      SCOPED_TRACE(std::string(type) + (dialog ? " dialog" : " run"));
      Board board;
      if (dialog) fs::remove(board / "kel_lst.cfg");
      test::PtyTerminal term;
      ASSERT_TRUE(term.start(board.commandLine(false), {std::string("TERM=") + type},
                             board.dir().string()));
      if (dialog) {
        ASSERT_TRUE(term.waitForText(10, 14, "What is the name of your BBS?"));
        term.type("\x03");
        EXPECT_EQ(term.waitExit(), 128 + SIGINT);
      } else {
        EXPECT_EQ(term.waitExit(), 0);
      }
      for (int r = 0; r < term.rows(); ++r) {
        for (int c = 0; c < term.cols(); ++c) {
          const test::TermCell cell = term.cell(r, c);
          ASSERT_EQ(cell.glyph, U' ') << r << "," << c;
          ASSERT_EQ(cell.fg, -1) << r << "," << c;
          ASSERT_EQ(cell.bg, -1) << r << "," << c;
        }
      }
      EXPECT_EQ(term.cursorRow(), term.rows() - 1);
      EXPECT_EQ(term.cursorCol(), 0);
      EXPECT_TRUE(term.cursorVisible());
      EXPECT_TRUE(term.canonicalEcho());
    }
  }
}

// A window made larger during the run: the next drawing fills it, so the
// rows and columns that were clipped away are shown.
TEST(TerminalEnd, AResizeDuringTheRunIsFollowed) {
  Board board;
  const fs::path go = board.dir().parent_path() / "go";
  const std::string wait = waitForGoAhead(go) + "; ";
  board.replaceHelper("sort.exe", wait + "exec " + (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
  const fs::path go2 = board.dir().parent_path() / "go2";
  board.replaceHelper("pkzip", waitForGoAhead(go2) + "; exec " +
                                   (fs::path(KEL_HELPER_DIR) / "pkzip").string() + " \"$@\"");
  test::PtyTerminal term(20, 60);
  ASSERT_TRUE(term.start(board.commandLine(false), {}, board.dir().string()));
  ASSERT_TRUE(term.waitForText(13, 5, "Sorting - ")) << term.text(13, 0, 60);
  term.resize(25, 80);
  writeFile(go, "");
  // At the archiver: the credit line on row 24 and the totals to column 79.
  const std::string credit = "Linux edition - free for every sysop to use and share";
  ASSERT_TRUE(term.waitForText(24, 14, credit)) << term.text(24, 0, 80);
  EXPECT_EQ(term.cell(24, 14).fg, 6);  // cyan on blue
  EXPECT_EQ(term.cell(24, 14).bg, 4);
  // The drawing that followed the resize may have come before the totals
  // were shown; the one before the archiver shows them.
  ASSERT_TRUE(term.waitForText(15, 5, "Directory files [")) << term.text(15, 0, 80);
  for (int c = 60; c < 80; ++c) EXPECT_EQ(term.cell(3, c).bg, 4) << c;
  writeFile(go2, "");
  EXPECT_EQ(term.waitExit(), 0);
  EXPECT_TRUE(fs::exists(board / "MLIST.ZIP"));
}

// A window made smaller during the run: the next drawing is clipped to it,
// nothing wraps, and what shows is the top left of what a full-size
// window shows at the same point, the archiver's start.
TEST(TerminalEnd, AWindowMadeSmallerDuringTheRunShowsTheTopLeft) {
  // The helper waits for `go`; `go` + ".held" says it has started.
  auto holdAt = [](Board& board, const std::string& helper, const fs::path& go) {
    const std::string wait = "touch " + go.string() + ".held; " + waitForGoAhead(go) + "; exec ";
    const std::string real = (fs::path(KEL_HELPER_DIR) / helper).string();
    board.replaceHelper(helper, wait + real + (helper == "pkzip" ? " \"$@\"" : ""));
  };
  // The archiver has started and the screen is drawn up to the cursor,
  // which the status screen puts on the archiver's row.
  auto atArchiver = [](test::PtyTerminal& term, const fs::path& go) {
    return term.waitFor([&] {
      return fs::exists(go.string() + ".held") && term.cursorRow() == 18 && term.cursorCol() == 0;
    });
  };
  Board board, reference;
  const fs::path sortGo = board.dir().parent_path() / "sort-go";
  const fs::path zipGo = board.dir().parent_path() / "zip-go";
  const fs::path referenceGo = reference.dir().parent_path() / "zip-go";
  holdAt(board, "sort.exe", sortGo);
  holdAt(board, "pkzip", zipGo);
  holdAt(reference, "pkzip", referenceGo);

  test::PtyTerminal full;
  ASSERT_TRUE(full.start(reference.commandLine(false), {}, reference.dir().string()));
  ASSERT_TRUE(atArchiver(full, referenceGo));

  test::PtyTerminal term;
  ASSERT_TRUE(term.start(board.commandLine(false), {}, board.dir().string()));
  ASSERT_TRUE(term.waitFor([&] { return fs::exists(sortGo.string() + ".held"); }));
  term.resize(20, 60);
  writeFile(sortGo, "");
  ASSERT_TRUE(atArchiver(term, zipGo));
  for (int r = 0; r < 20; ++r) {
    EXPECT_EQ(term.text(r, 0, 60), full.text(r, 0, 60)) << "row " << r;
    for (int c = 0; c < 60; ++c) {
      ASSERT_EQ(term.cell(r, c).bg, full.cell(r, c).bg) << r << "," << c;
      ASSERT_EQ(term.cell(r, c).fg, full.cell(r, c).fg) << r << "," << c;
    }
  }
  writeFile(zipGo, "");
  writeFile(referenceGo, "");
  EXPECT_EQ(term.waitExit(), 0);
  EXPECT_EQ(full.waitExit(), 0);
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.canonicalEcho());
}

}  // namespace
}  // namespace kel::faults
