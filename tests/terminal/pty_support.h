// A program under a real pseudo-terminal, its output fed into a terminal
// emulator (libvterm), so tests read the screen the user would see: glyph
// and colours of every cell, the cursor, and the raw bytes written.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kel::test {

// One cell as the emulator shows it. Colours are xterm palette indexes
// (0-15 for the ANSI colours), or -1 for the terminal's default.
struct TermCell {
  char32_t glyph = U' ';
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(int rows = 25, int cols = 80);
  ~PtyTerminal();  // kills a child still running
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts argv under the pseudo-terminal, in `dir` when not empty, with
  // TERM=xterm-256color and LC_ALL=C.UTF-8, unless `env` ("NAME=value")
  // says otherwise.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& dir = "");

  // Feeds the program's output to the emulator until `done()` holds. The
  // limit only keeps a broken program from hanging the test run.
  bool waitFor(const std::function<bool()>& done, int limitMs = 20000);
  // The same, asking `done()` after every escape sequence: for a screen that
  // may stand only for a moment (and may be caught half drawn).
  bool waitForMoment(const std::function<bool()>& done, int limitMs = 20000);
  // Waits until the UTF-8 text stands at (row, col).
  bool waitForText(int row, int col, std::string_view utf8, int limitMs = 20000);
  // Waits for the program to end (its output drained); its exit status, or
  // 128 + signal, or -1 when it did not end in time.
  int waitExit(int limitMs = 20000);

  // Types bytes on the terminal's keyboard.
  void type(std::string_view bytes);
  // Resizes the window, as a user dragging its corner: the program gets
  // SIGWINCH. What it wrote before is fed to the emulator first.
  void resize(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  TermCell cell(int row, int col) const;
  std::string text(int row, int col, int count) const;  // UTF-8
  int cursorRow() const;
  int cursorCol() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool altScreen() const { return altScreen_; }
  bool titleSet() const { return titleSet_; }  // an OSC title ever reached it
  // Every byte the program wrote to the terminal.
  const std::string& raw() const { return raw_; }
  // The terminal's current modes, as the program sees them.
  bool canonicalEcho() const;
  pid_t pid() const { return pid_; }

  // For the emulator's callback: a terminal property changed.
  void noteProp(int prop, int value);

 private:
  bool pump(int waitMs);  // false once the output has ended
  bool readAvailable(int waitMs);  // into raw_; false once the output has ended
  void feed(size_t end);  // the bytes before `end` not yet given to the emulator

  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool eof_ = false;
  std::string raw_;
  size_t fed_ = 0;
  char lastGraphic_ = 0;
  bool cursorVisible_ = true;
  int cursorShape_ = 1;
  bool altScreen_ = false;
  bool titleSet_ = false;
};

// What in the bytes a program wrote to its terminal could act as a control
// that is not one of the terminal's own sequences: a C0 control other than
// the cursor motions (CR, LF, BS, TAB), DEL, a C1 control, a byte that is
// not UTF-8, an OSC/DCS/APC/PM string. "" when there is none.
std::string rawControlFault(const std::string& raw);

// UTF-8 of one character, for building expected texts.
std::string utf8(char32_t ch);

}  // namespace kel::test
