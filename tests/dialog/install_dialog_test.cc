/*
 * Plays scripted keystrokes into runInstallDialog and checks what the user would have seen and
 * what is left on disk. The fixture makes a scratch directory current and prepares a screen and
 * window. A test queues its keys first and notes scripted() between answers, then runs the dialog.
 * Each noted number later serves as an index into seen(), which gives the screen as it stood when
 * that key was read. The keys must therefore be queued in the order the dialog asks for them, and
 * the notes taken before the answer they belong to.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dialog/install_dialog.h"
#include "platform/dos_text.h"
#include "platform/file_ops.h"
#include "settings/settings.h"
#include "support/end_to_end.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

using screen::Cell;
using screen::Key;
using screen::Screen;
using testing::rowText;
using testing::ScriptedKeyboard;

const auto& kPrompts = testing::kInstallPrompts;
// Attributes as the tests find them: kNormal for the window and its title, kReverse for the answer
// field, kBright for prompts and hints, kBlue for the screen around the window.
constexpr uint8_t kNormal = 0x4E, kReverse = 0x74, kBright = 0x4F, kBlue = 0x1F;


// The dialog runs in a scratch directory holding the board's two input
// files, on a screen set up as the status screen sets it up.
class InstallDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    dir_.write("CATS.TXT", "\"UTIL\",\"UTL\",\"Utilities\"\r\n");
    // Empty on purpose or not, this file passes question 3, so the question asks for an existing
    // file and not for content.
    dir_.write("KEL.DAT", "");
    // A name that exists but is a directory, for the cases where questions 2 and 3 must refuse it.
    mkdir(dir_.file("SUBDIR").c_str(), 0755);
    window_ = screen_.createWindow(7, 11, 20, 68);
    screen_.setColourSet(0, kBlue, 0x13, 0x1E, kBlue);
    screen_.setColourSet(window_, kNormal, kReverse, kBright, kNormal);
    screen_.setOptionWord(0x11);
    screen_.clearRegion(0, 0, 24, 79);
    screen_.printAt(1, 29, 0x1E, "KEL Master List Utility");
  }
  // Goes back before dir_ is destroyed, so the process does not stay in a scratch directory whose
  // test is over.
  void TearDown() override { ASSERT_EQ(chdir(oldDir_), 0); }

  bool run(std::string* err) {
    return runInstallDialog({screen_, kb_}, window_, "kel_lst.cfg", config_, err);
  }
  // The answers that the questions from `from` on accept at once.
  void answerFrom(int from) {
    const char* good[9] = {"Walnut BBS", "CATS.TXT", "KEL.DAT", "MASTER.TXT", "MASTER",
                           "z", "n", "BULLET.TXT", "AD.TXT"};
    for (int q = from; q <= 9; ++q) {
      // Taken before the answer is queued, so it is the index of the answer's first key and seen()
      // shows the question still untouched there.
      starts_[q - 1] = kb_.scripted();
      kb_.answer(good[q - 1]);
    }
  }
  // The question whose prompt the screen shows (0 when none).
  static int question(const Screen& s) {
    // The first match wins, so a prompt that was the beginning of a later one would be reported in
    // its place.
    for (int q = 1; q <= 9; ++q)
      if (rowText(s, 10, 14, static_cast<int>(std::string(kPrompts[q - 1]).size())) == kPrompts[q - 1])
        return q;
    return 0;
  }
  static bool fieldEmpty(const Screen& s) {
    // The field is the 52 cells from column 14 to 65. Both character and attribute must match, so
    // a blank in the window's normal colour does not count as field.
    for (int c = 14; c <= 65; ++c)
      if (s.cell(17, c) != (Cell{' ', kReverse})) return false;
    return true;
  }
  static bool showsText(const Screen& s, const std::string& text) {
    // Looks within single rows, so a text that a message box breaks over two rows is not found as
    // a whole.
    for (int r = 0; r < screen::kRows; ++r)
      if (rowText(s, r, 0, screen::kCols).find(text) != std::string::npos) return true;
    return false;
  }

  testing::TempDir dir_;
  char oldDir_[4096];
  Screen screen_;
  int window_ = -1;
  // Must stay declared after screen_, which it is constructed with, because members are
  // initialised in order of declaration.
  ScriptedKeyboard kb_{screen_};
  DosReader config_;
  size_t starts_[9] = {};  // the first read of each question answered by answerFrom
};

TEST_F(InstallDialog, FirstQuestionOnTheScreen) {
  answerFrom(1);
  std::string err;
  ASSERT_TRUE(run(&err)) << err;
  const Screen& s = kb_.seen().front();

  const std::string title = "KEL Utility Configuration Install";
  EXPECT_EQ(rowText(s, 8, 22, static_cast<int>(title.size())), title);
  for (int c = 22; c < 22 + static_cast<int>(title.size()); ++c) EXPECT_EQ(s.cell(8, c).attr, kNormal);
  EXPECT_EQ(question(s), 1);
  for (int c = 14; c < 14 + 29; ++c) EXPECT_EQ(s.cell(10, c).attr, kBright);
  EXPECT_TRUE(fieldEmpty(s));
  EXPECT_EQ(s.cell(17, 13), (Cell{' ', kNormal}));
  EXPECT_EQ(s.cell(17, 66), (Cell{' ', kNormal}));
  EXPECT_EQ(s.cursor().row, 17);
  EXPECT_EQ(s.cursor().col, 14);
  EXPECT_FALSE(s.cursor().hidden());

  // The window's blank corners, its shadow, and the status screen around it.
  EXPECT_EQ(s.cell(7, 11), (Cell{' ', kNormal}));
  EXPECT_EQ(s.cell(20, 68), (Cell{' ', kNormal}));
  // The shadow lies one row down and one column right of the window (7,11)-(20,68): column 69 from
  // row 8 and row 21 from column 12. The cells at (7,69) and (21,11) thus keep the background.
  for (int r = 8; r <= 21; ++r) EXPECT_EQ(s.cell(r, 69), (Cell{' ', screen::kShadowAttr})) << r;
  for (int c = 12; c <= 69; ++c) EXPECT_EQ(s.cell(21, c), (Cell{' ', screen::kShadowAttr})) << c;
  EXPECT_EQ(s.cell(7, 69), (Cell{' ', kBlue}));
  EXPECT_EQ(s.cell(21, 11), (Cell{' ', kBlue}));
  EXPECT_EQ(s.cell(20, 70), (Cell{' ', kBlue}));
  EXPECT_EQ(rowText(s, 1, 29, 23), "KEL Master List Utility");
}

TEST_F(InstallDialog, EachQuestionWithItsHintsOnACleanWindow) {
  answerFrom(1);
  std::string err;
  ASSERT_TRUE(run(&err)) << err;
  const char* hints5[] = {"Do NOT include the extension for the compressed", "file.  Let the Utility do that!"};
  const char* hints6[] = {"z = PKZIP", "a = ARC", "l = LZH", "p = PAK"};
  for (int q = 1; q <= 9; ++q) {
    SCOPED_TRACE(q);
    const Screen& s = kb_.seen()[starts_[q - 1]];
    EXPECT_EQ(question(s), q);
    EXPECT_TRUE(fieldEmpty(s));
    // Nothing of the longer prompts before stays behind this one.
    int promptEnd = 14 + static_cast<int>(std::string(kPrompts[q - 1]).size());
    // The count runs to the window's last column, 68: a prompt ending before column 40 leaves 29
    // cells to check.
    EXPECT_EQ(rowText(s, 10, promptEnd, 68 - promptEnd + 1), std::string(68 - promptEnd + 1, ' '));
    // All four hint rows are checked for each question. Where no hint belongs, want stays empty
    // and the row must be 53 blanks, columns 16 to 68, so hints of question 6 left standing at
    // question 7 would fail here.
    for (int i = 0; i < 4; ++i) {
      std::string want;
      if (q == 5 && i < 2) want = hints5[i];
      if (q == 6) want = hints6[i];
      std::string got = rowText(s, 12 + i, 16, 53);
      EXPECT_EQ(got, want + std::string(53 - want.size(), ' ')) << "hint row " << i;
      if (!want.empty()) {
        EXPECT_EQ(s.cell(12 + i, 16).attr, kBright);
      }
    }
  }
}

TEST_F(InstallDialog, WritesTheAnswersAsTypedAndOpensTheFile) {
  // Esc ends an answer just as Enter does. The trailing blanks are dropped, as the stored text
  // below shows.
  kb_.type("  Walnut Grove BBS   ").press(Key::Esc);  // leading blanks stay
  kb_.answer("CATS.TXT");
  kb_.answer("KEL.DAT");
  kb_.type("MASTER.TXT").press(Key::Esc);
  kb_.answer("MASTER");
  kb_.answer("z");
  kb_.answer("Y");
  // Key::Other leaves no trace in the answer, and byte 0x82 reaches the file unconverted.
  kb_.type("BULLET").press(Key::Other).type(".TXT\x82").press(Key::Enter);  // CP437 e-acute
  kb_.type("   ").press(Key::Enter);  // no BBS ad
  std::string err;
  ASSERT_TRUE(run(&err)) << err;
  EXPECT_TRUE(kb_.finished());

  EXPECT_EQ(testing::readFile("kel_lst.cfg"), testing::readFile(KEL_TEST_DATA "/dialog/golden/install_answers.cfg"));
  // MASTER.TXT and the bulletin file were accepted although neither exists here; the dialog does
  // not create them either.
  EXPECT_EQ(testing::listDir(dir_.path()), (std::vector<std::string>{"CATS.TXT", "KEL.DAT", "SUBDIR", "kel_lst.cfg"}));

  // The dialog hands the new file back open, and the settings are read through that same reader.
  ASSERT_TRUE(config_.isOpen());
  Settings settings;
  ASSERT_TRUE(loadSettings(config_, settings, &err)) << err;
  EXPECT_EQ(settings.storedText(Settings::kBbsName), "  Walnut Grove BBS\n");
  EXPECT_EQ(settings.storedText(Settings::kBulletinPath), "BULLET.TXT\x82\n");
  EXPECT_EQ(settings.storedText(Settings::kBbsAdPath), "\n");
  EXPECT_FALSE(settings.bbsAdUsed());
}

TEST_F(InstallDialog, EmptyAnswerAsksTheSameQuestionAgain) {
  kb_.answer("   ");  // blanks only are empty
  size_t again1 = kb_.scripted();
  kb_.answer("Walnut BBS").answer("CATS.TXT").answer("KEL.DAT");
  // Esc on an untouched field is an empty answer too; it does not cancel the dialog.
  kb_.press(Key::Esc);
  size_t again4 = kb_.scripted();
  answerFrom(4);
  std::string err;
  ASSERT_TRUE(run(&err)) << err;
  EXPECT_EQ(question(kb_.seen()[again1]), 1);
  EXPECT_TRUE(fieldEmpty(kb_.seen()[again1]));
  EXPECT_EQ(question(kb_.seen()[again4]), 4);
  EXPECT_TRUE(fieldEmpty(kb_.seen()[again4]));
  // Asking again is silent, unlike a wrong key at the message box.
  EXPECT_EQ(kb_.beeps(), 0);
}

TEST_F(InstallDialog, InputFileThatIsNoFileIsAskedAgainAfterTheMessage) {
  // The last case fails because leading blanks are kept: " KEL.DAT" is a different name from
  // "KEL.DAT".
  struct Case {
    int question;
    std::string answer;
  } cases[] = {{2, "NOSUCH.TXT"}, {2, "SUBDIR"}, {3, "NOSUCH.DAT"}, {3, "SUBDIR"}, {3, " KEL.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each case works on a copy, so screen_ stays as SetUp left it and window_ names the same
    // window in the copy.
    Screen screen = screen_;
    ScriptedKeyboard kb(screen);
    const char* before[] = {"Walnut BBS", "CATS.TXT"};
    for (int q = 1; q < c.question; ++q) kb.answer(before[q - 1]);
    kb.answer(c.answer);
    size_t box = kb.scripted();
    // The box beeps at the x and stays until Enter, which gives the single beep expected below.
    kb.type("x").press(Key::Enter);  // refused, then acknowledged
    size_t again = kb.scripted();
    kb.answer(c.question == 2 ? "CATS.TXT" : "KEL.DAT");
    // After a refusal at question 2, question 3 still needs a real file; questions 4 to 9 accept a
    // plain x.
    for (int q = c.question + 1; q <= 9; ++q) kb.answer(q == 3 ? "KEL.DAT" : "x");
    DosReader config;
    std::string err;
    ASSERT_TRUE(runInstallDialog({screen, kb}, window_, "kel_lst.cfg", config, &err)) << err;
    EXPECT_TRUE(showsText(kb.seen()[box], "The path\\file " + c.answer + " does not exist"));
    EXPECT_EQ(kb.beeps(), 1);
    EXPECT_EQ(question(kb.seen()[again]), c.question);
    EXPECT_TRUE(fieldEmpty(kb.seen()[again]));
    EXPECT_FALSE(showsText(kb.seen()[again], "does not exist"));
    config.close();
    removeFile("kel_lst.cfg");
  }
}

// The input files are looked for as the run will look for them: as DOS
// names, in any letter case; a name on an unmapped drive says so.
TEST_F(InstallDialog, InputFilesAreFoundAsDosNames) {
  // Maps drive C to the scratch directory and makes it the current drive, so names with and
  // without "C:" lead to the same file. D has no mapping.
  const NameResolver names({{'C', dir_.path()}}, 'C');
  struct Case {
    std::string answer;
    std::vector<const char*> message;  // its pieces, as the box breaks it; none: accepted
  } cases[] = {
      {"C:\\cats.txt", {}},
      {"\\Cats.Txt", {}},
      {"cats.txt", {}},
      {"D:\\CATS.TXT", {"The path\\file D:\\CATS.TXT does not exist:", "is not mapped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Screen screen = screen_;
    ScriptedKeyboard kb(screen);
    kb.answer("Walnut BBS").answer(c.answer);
    // Shows the message box if the name was refused, otherwise question 3.
    size_t next = kb.scripted();
    if (!c.message.empty()) kb.press(Key::Enter).answer("CATS.TXT");
    for (int q = 3; q <= 9; ++q) kb.answer(q == 3 ? "kel.dat" : "x");
    DosReader config;
    std::string err;
    ASSERT_TRUE(runInstallDialog({screen, kb}, window_, "kel_lst.cfg", config, &err, names))
        << err;
    if (!c.message.empty()) {
      for (const char* piece : c.message) EXPECT_TRUE(showsText(kb.seen()[next], piece)) << piece;
    } else {
      EXPECT_EQ(question(kb.seen()[next]), 3);
    }
    config.close();
    removeFile("kel_lst.cfg");
  }
}

TEST_F(InstallDialog, EmptyAnswerTestsTheFileOfTheQuestionBeforeAgain) {
  struct Case {
    int empty;           // the question left empty
    bool removed;        // the file before it removed meanwhile
    const char* file;    // that file
  } cases[] = {{3, false, "CATS.TXT"}, {3, true, "CATS.TXT"}, {4, false, "KEL.DAT"}, {4, true, "KEL.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.empty) + (c.removed ? " removed" : " present"));
    std::string content = testing::readFile(c.file);
    Screen screen = screen_;
    ScriptedKeyboard kb(screen);
    const char* good[] = {"Walnut BBS", "CATS.TXT", "KEL.DAT"};
    for (int q = 1; q < c.empty; ++q) kb.answer(good[q - 1]);
    std::string file = c.file;
    // The removal hangs on this Enter because the file must still exist when its own question is
    // answered.
    kb.press(testing::key(Key::Enter), [&] { if (c.removed) removeFile(file); });
    size_t next = kb.scripted();
    if (c.removed) {
      kb.press(Key::Enter);  // the message box
      size_t asked = kb.scripted();
      // Restores the file with the first letter of its name, in time for the test at Enter. For
      // question 4: Enter, the box, question 3 again, K brings KEL.DAT back, "EL.DAT" and Enter,
      // then question 4.
      kb.press(testing::charKey(file[0]), [&] { dir_.write(file, content); });
      kb.type(file.substr(1)).press(Key::Enter);
      for (int q = c.empty; q <= 9; ++q) kb.answer(q <= 3 ? good[q - 1] : "x");
      DosReader config;
      std::string err;
      ASSERT_TRUE(runInstallDialog({screen, kb}, window_, "kel_lst.cfg", config, &err)) << err;
      EXPECT_TRUE(showsText(kb.seen()[next], "The path\\file " + file + " does not exist"));
      EXPECT_EQ(question(kb.seen()[asked]), c.empty - 1);
      EXPECT_TRUE(fieldEmpty(kb.seen()[asked]));
    } else {
      for (int q = c.empty; q <= 9; ++q) kb.answer(q <= 3 ? good[q - 1] : "x");
      DosReader config;
      std::string err;
      ASSERT_TRUE(runInstallDialog({screen, kb}, window_, "kel_lst.cfg", config, &err)) << err;
      EXPECT_EQ(question(kb.seen()[next]), c.empty);
      EXPECT_FALSE(showsText(kb.seen()[next], "does not exist"));
    }
    EXPECT_TRUE(kb.finished());
    removeFile("kel_lst.cfg");
  }
}

TEST_F(InstallDialog, InputEndingBeforeTheLastAnswerWritesNothing) {
  // Two answers are complete and the third lacks its Enter, so the file must not be written until
  // all are in.
  kb_.answer("Walnut BBS").answer("CATS.TXT").type("KEL");  // then the terminal goes
  std::string err;
  EXPECT_FALSE(run(&err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(config_.isOpen());
  EXPECT_EQ(testing::listDir(dir_.path()), (std::vector<std::string>{"CATS.TXT", "KEL.DAT", "SUBDIR"}));
}

TEST_F(InstallDialog, UnwritableFileIsAnErrorWithTheSystemsReason) {
  answerFrom(1);
  std::string err;
  // NODIR does not exist, so creating the file fails after nine good answers.
  EXPECT_FALSE(runInstallDialog({screen_, kb_}, window_, "NODIR/kel_lst.cfg", config_, &err));
  // The bare system reason, without the file's name.
  EXPECT_EQ(err, systemReason(ENOENT));
  EXPECT_FALSE(config_.isOpen());
  EXPECT_EQ(testing::listDir(dir_.path()), (std::vector<std::string>{"CATS.TXT", "KEL.DAT", "SUBDIR"}));
}

}  // namespace
}  // namespace kel
