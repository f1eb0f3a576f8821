// The terminal backend end to end: the test program runs under a real
// pseudo-terminal and the screen is read back through a terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/status_screen.h"
#include "screen/terminal_glyphs.h"
#include "terminal/demo_screen_support.h"
#include "support/temp_dir.h"
#include "text/cp437.h"
#include "terminal/pty_support.h"
#include "vterm.h"

namespace kel::test {
namespace {

const std::string kDemo = std::string(KEL_BIN_DIR) + "/kel_terminal_demo";

// PC colour number -> xterm palette index (PC 1 blue is ANSI 4, PC 4 red is ANSI 1).
constexpr int kXterm[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How a PC attribute shows on the terminal under test.
struct Palette {
  bool sixteen = true;  // bright foregrounds as colours 8-15, else as bold
  bool unicode = true;  // CP437 glyphs, else the ASCII stand-ins
};

// The first cell where the terminal differs from the model, or "".
std::string firstMismatch(const PtyTerminal& t, const screen::Screen& model, Palette p = {}) {
  for (int r = 0; r < t.rows(); ++r)
    for (int c = 0; c < t.cols(); ++c) {
      TermCell got = t.cell(r, c);
      TermCell want;  // beyond the 80 x 25: untouched, default colours
      if (r < screen::kRows && c < screen::kCols) {
        screen::Cell m = model.cell(r, c);
        want.glyph = p.unicode ? cp437ToUnicode(m.ch)
                               : static_cast<char32_t>(screen::cp437ToAscii(m.ch));
        want.fg = kXterm[m.attr & 7] + (p.sixteen && (m.attr & 8) ? 8 : 0);
        want.bold = !p.sixteen && (m.attr & 8);
        want.bg = kXterm[(m.attr >> 4) & 7];
        want.blink = (m.attr & 0x80) != 0;
      }
      if (got.glyph != want.glyph || got.fg != want.fg || got.bg != want.bg ||
          got.bold != want.bold || got.blink != want.blink) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "row %d col %d: have U+%04X fg %d bg %d, want U+%04X fg %d bg %d",
                      r, c, unsigned(got.glyph), got.fg, got.bg, unsigned(want.glyph), want.fg,
                      want.bg);
        return buf;
      }
    }
  return "";
}

// The model the demo program draws, built here without a terminal.
void demoModel(screen::Screen& s) {
  StatusScreen st(s, nullptr);
  drawDemoStatus(st);
}

TEST(TerminalScreen, StatusScreenCellByCellThenRestored) {
  screen::Screen model;
  demoModel(model);
  PtyTerminal t;
  ASSERT_TRUE(t.start({kDemo, "status"}));
  ASSERT_TRUE(t.waitFor([&] { return firstMismatch(t, model).empty(); }))
      << firstMismatch(t, model);
  EXPECT_TRUE(t.altScreen());
  EXPECT_FALSE(t.cursorVisible());  // hidden from beginRun on

  // The hostile texts show as glyphs: ESC and BEL of the directory name,
  // CSI (0x9B) of the description.
  EXPECT_EQ(t.cell(6, 11).glyph, U'\u2190');
  EXPECT_EQ(t.cell(6, 19).glyph, U'\u2022');
  EXPECT_EQ(t.cell(6, 37).glyph, U'\u00A2');
  EXPECT_EQ(t.text(1, 29, 23), "KEL Master List Utility");
  EXPECT_EQ(t.cell(1, 29).fg, 11);  // yellow on blue
  EXPECT_EQ(t.cell(1, 29).bg, 4);
  EXPECT_EQ(t.cell(24, 14).fg, 6);  // the credit line, cyan on blue
  EXPECT_FALSE(t.titleSet());
  std::string drawn = t.raw();
  EXPECT_EQ(rawControlFault(drawn), "");
  EXPECT_EQ(drawn.find("\x1b[?1049l"), std::string::npos);  // the name's own bytes
  EXPECT_EQ(drawn.find("\x1b]2;owned"), std::string::npos);

  t.type("q");
  EXPECT_EQ(t.waitExit(), 0);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.waitForText(0, 0, "demo ended"));
  EXPECT_EQ(t.cell(0, 0).bg, -1);  // the user's colours again
}

TEST(TerminalScreen, SmallerTerminalClipsLargerOneUsesTopLeft) {
  screen::Screen model;
  demoModel(model);
  for (auto [rows, cols] : {std::pair{20, 60}, std::pair{30, 100}}) {
    PtyTerminal t(rows, cols);
    ASSERT_TRUE(t.start({kDemo, "status"}));
    EXPECT_TRUE(t.waitFor([&] { return firstMismatch(t, model).empty(); }))
        << rows << "x" << cols << ": " << firstMismatch(t, model);
    t.type("q");
    EXPECT_EQ(t.waitExit(), 0) << rows << "x" << cols;
  }
}

// An eight-colour terminal shows bright foregrounds in bold; a terminal
// that is not UTF-8 gets ASCII stand-ins and never a byte above 0x7F.
TEST(TerminalScreen, EightColoursAndNoUtf8) {
  screen::Screen model;
  demoModel(model);
  struct Case {
    std::vector<std::string> env;
    Palette palette;
  };
  for (const Case& k : {Case{{"TERM=xterm"}, Palette{false, true}},
                        Case{{"LC_ALL=C"}, Palette{true, false}}}) {
    PtyTerminal t;
    ASSERT_TRUE(t.start({kDemo, "status"}, k.env));
    EXPECT_TRUE(t.waitFor([&] { return firstMismatch(t, model, k.palette).empty(); }))
        << k.env[0] << ": " << firstMismatch(t, model, k.palette);
    if (!k.palette.unicode) {
      for (unsigned char b : t.raw()) ASSERT_LT(b, 0x80) << k.env[0];
    }
    EXPECT_EQ(rawControlFault(t.raw()), "") << k.env[0];
    t.type("q");
    EXPECT_EQ(t.waitExit(), 0) << k.env[0];
  }
}

TEST(TerminalScreen, CursorShapesThroughTheTerminalsCapability) {
  screen::Screen model;
  demoModel(model);
  PtyTerminal t;
  ASSERT_TRUE(t.start({kDemo, "status"}));
  ASSERT_TRUE(t.waitFor([&] { return firstMismatch(t, model).empty(); }));
  EXPECT_FALSE(t.cursorVisible());
  t.type("\x1b[2~");  // half block
  EXPECT_TRUE(t.waitFor([&] {
    return t.text(20, 0, 9) == "key 1 Ins" && t.cursorVisible() &&
           t.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK;
  })) << t.text(20, 0, 9) << " visible " << t.cursorVisible() << " shape " << t.cursorShape();
  t.type("\x1b[2~");  // underline
  EXPECT_TRUE(t.waitFor([&] {
    return t.text(20, 0, 9) == "key 2 Ins" && t.cursorVisible() &&
           t.cursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE;
  })) << t.text(20, 0, 9) << " visible " << t.cursorVisible() << " shape " << t.cursorShape();
  // Two right of the key's line: "key 2 Ins 0" and 30 blanks, columns 0-40.
  EXPECT_EQ(t.cursorRow(), 20);
  EXPECT_EQ(t.cursorCol(), 42);
  t.type("q");
  EXPECT_EQ(t.waitExit(), 0);
}

TEST(TerminalKeyboard, KeysDecodeFromWhatTheTerminalSends) {
  struct Case {
    const char* bytes;
    const char* shown;  // the demo's row 20 after "key N "
  };
  const Case cases[] = {
      {"\x1b[H", "Home 0"},     {"\x1bOH", "Home 0"},       {"\x1b[1~", "Home 0"},
      {"\x1b[F", "End 0"},      {"\x1bOF", "End 0"},        {"\x1b[4~", "End 0"},
      {"\x1b[2~", "Ins 0"},     {"\x1b[3~", "Del 0"},       {"\x1b[D", "Left 0"},
      {"\x1bOD", "Left 0"},     {"\x1b[C", "Right 0"},      {"\x1bOC", "Right 0"},
      {"\x7f", "Backspace 0"},  {"\x08", "Backspace 0"},    {"\x1b[1;5F", "CtrlEnd 0"},
      {"\r", "Enter 0"},        {"\n", "Enter 0"},          {"\x1b", "Esc 0"},
      {"a", "Char 97"},         {" ", "Char 32"},           {"~", "Char 126"},
      {"\u2302", "Char 127"},   {"\u00e9", "Char 130"},     {"\u00bb", "Char 175"},
      {"\u2591", "Other 0"},    {"\u20ac", "Other 0"},      {"\x01", "Other 0"},
      {"\x1b[15~", "Other 0"},
  };
  PtyTerminal t;
  ASSERT_TRUE(t.start({kDemo, "status"}));
  ASSERT_TRUE(t.waitForText(1, 29, "KEL Master List Utility"));
  int n = 0;
  for (const Case& k : cases) {
    t.type(k.bytes);
    std::string want = "key " + std::to_string(++n) + " " + k.shown + " ";
    EXPECT_TRUE(t.waitForText(20, 0, want)) << "typed " << ::testing::PrintToString(k.bytes)
                                            << ", row 20: " << t.text(20, 0, 40);
  }
  t.type("q");
  EXPECT_EQ(t.waitExit(), 0);
}

// The large-category sorter's step: its output starts at the cursor the
// model placed, on the status screen, with the shell's terminal modes; then
// the screen comes back as the model says.
TEST(TerminalScreen, ExternalProgramWritesAtTheModelsCursor) {
  PtyTerminal t;
  ASSERT_TRUE(t.start({kDemo, "external", "printf 'SORTER OUTPUT'; read answer"}));
  ASSERT_TRUE(t.waitForText(19, 0, "SORTER OUTPUT")) << t.text(19, 0, 20);
  EXPECT_TRUE(t.altScreen());
  EXPECT_EQ(t.text(1, 29, 23), "KEL Master List Utility");
  EXPECT_EQ(t.text(13, 5, 9), "Sorting -");
  EXPECT_EQ(t.cell(19, 0).bg, -1);  // in the terminal's own colours
  EXPECT_TRUE(t.canonicalEcho());

  t.type("\n");
  screen::Screen model;
  {
    StatusScreen st(model, nullptr);
    st.open();
    st.beginRun();
    st.showSorting("Big");
    st.beforeLargeSort();
    st.afterLargeSort();
    st.endSorting();
  }
  EXPECT_TRUE(t.waitFor([&] { return firstMismatch(t, model).empty(); }))
      << firstMismatch(t, model);
  EXPECT_FALSE(t.canonicalEcho());
  t.type("q");
  EXPECT_EQ(t.waitExit(), 0);
  EXPECT_FALSE(t.altScreen());
}

// After a program the terminal is painted over lazily, at most once a frame;
// the next program still writes at the model's cursor, however the last one
// left the real cursor, and at the next key read the screen is the model.
TEST(TerminalScreen, ProgramsOneAfterAnotherWriteAtTheModelsCursor) {
  PtyTerminal t;
  ASSERT_TRUE(t.start({kDemo, "external2", "printf '\\033[3;70HFIRST\\n\\nMORE'",
                       "printf 'SECOND'; read answer"}));
  screen::Screen model;
  StatusScreen st(model, nullptr);
  st.open();
  st.beginRun();
  st.showSorting("First");
  st.endSorting();
  st.showSorting("Second");
  const screen::Cursor at = model.cursor();
  ASSERT_TRUE(t.waitForText(at.row, at.col, "SECOND", 3000)) << [&] {
    std::string all;
    for (int r = 0; r < 25; ++r) all += t.text(r, 0, 80) + "|\n";
    return all;
  }();
  t.type("\n");
  st.endSorting();
  EXPECT_TRUE(t.waitFor([&] { return firstMismatch(t, model).empty(); }))
      << firstMismatch(t, model);
  t.type("q");
  EXPECT_EQ(t.waitExit(), 0);
}

// Two million record updates reach the terminal as a bounded number of
// drawings, not one each; the last one is always shown.
TEST(TerminalScreen, StatusUpdatesAreDrawnAtABoundedRate) {
  PtyTerminal t;
  ASSERT_TRUE(t.start({kDemo, "flood", "2000000"}));
  ASSERT_TRUE(t.waitForText(5, 5, "Reading record 2000000", 120000)) << t.text(5, 0, 40);
  EXPECT_LT(t.raw().size(), 1000000u);  // one drawing per update would be tens of MB
  t.type("q");
  EXPECT_EQ(t.waitExit(), 0);
}

TEST(TerminalScreen, TerminationSignalWhileWaitingForAKeyRestores) {
  PtyTerminal t;
  ASSERT_TRUE(t.start({kDemo, "status"}));
  ASSERT_TRUE(t.waitForText(1, 29, "KEL Master List Utility"));
  ASSERT_TRUE(t.altScreen());
  kill(t.pid(), SIGTERM);
  EXPECT_EQ(t.waitExit(), 128 + SIGTERM);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.canonicalEcho());  // the modes the shell had
}

TEST(TerminalScreen, NoTerminalNoScreenOutput) {
  std::string command = kDemo + " status </dev/null 2>/dev/null";
  int status;
  const std::string out = testing::commandOutput(command, &status);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
}

}  // namespace
}  // namespace kel::test
