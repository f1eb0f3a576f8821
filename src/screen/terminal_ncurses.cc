// The terminal backend on ncursesw.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1  // refresh(), move() etc. as functions, not macros

#include <curses.h>
#include <fcntl.h>
#include <term.h>  // tputs
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/signals.h"
#include "screen/terminal.h"
#include "screen/terminal_glyphs.h"
#include "text/cp437.h"

namespace kel::screen {

namespace {

// PC colour numbers in ANSI order: PC 1 is blue (ANSI 4), PC 4 red (ANSI 1).
constexpr short kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A status update draws only when the last drawing is older than this.
constexpr long kFrameNanos = 33'000'000;

// A key code of our own for Ctrl+End when terminfo names none.
constexpr int kCtrlEndCode = 0x7000;

bool usable(const char* cap) { return cap != nullptr && cap != reinterpret_cast<char*>(-1); }

// Terminfo strings written straight to the terminal, after ncurses has
// flushed its own output, so their order against it is certain.
std::string pendingBytes;
int collect(int ch) {
  pendingBytes.push_back(static_cast<char>(ch));
  return ch;
}
void add(const char* cap) {
  if (usable(cap)) tputs(cap, 1, collect);
}
void writePending() {
  const char* p = pendingBytes.data();
  size_t left = pendingBytes.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  pendingBytes.clear();
}
void emit(const char* cap) {
  add(cap);
  writePending();
}

long nanosSince(const timespec& a, const timespec& b) {
  return (b.tv_sec - a.tv_sec) * 1'000'000'000L + (b.tv_nsec - a.tv_nsec);
}

// Set when the window changed size; the next drawing follows it. Our own
// handler rather than the terminal library's, whose resize is seen only by
// a key read, and the run reads no keys.
volatile sig_atomic_t resized = 0;
void noteResize(int) { resized = 1; }

class NcursesTerminal;
NcursesTerminal* live = nullptr;  // the open terminal, for restoring at exit()
void restoreAtExit();

class NcursesTerminal : public Terminal {
 public:
  NcursesTerminal(SCREEN* sp, bool unicode) : sp_(sp), unicode_(unicode) {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    set_escdelay(100);
    // No look for typed keys in the middle of a drawing: that look flushes
    // what is drawn so far, and a drawing would go out in dozens of writes.
    typeahead(-1);
    colour_ = has_colors();
    if (colour_) {
      start_color();
      use_default_colors();  // beyond the 80 x 25, and for other programs: the user's colours
    }
    // Waiting for a key wakes up now and then to see whether a termination
    // signal asks the run to end.
    wtimeout(stdscr, 100);
    for (auto& row : pairs_)
      for (short& p : row) p = -1;
    cursorStyle_ = tigetstr(const_cast<char*>("Ss"));
    cursorReset_ = tigetstr(const_cast<char*>("Se"));
    keypadOn_ = tigetstr(const_cast<char*>("smkx"));
    attributesOff_ = tigetstr(const_cast<char*>("sgr0"));
    alternateScreen_ = usable(tigetstr(const_cast<char*>("smcup")));
    defineKeys();
    settleOutput();
    measure();
    live = this;
    static bool registered = false;
    if (!registered) registered = std::atexit(restoreAtExit) == 0;
  }
  ~NcursesTerminal() override { restore(); }

  void refresh(const Screen& screen, bool force) override {
    if (!open_) return;
    bool same = &screen == model_ && screen.generation() == drawnGeneration_ && drawnValid_ &&
                !repaintPending_ && !resized;
    model_ = &screen;
    if (!force) {
      if (same) return;
      timespec now;
      clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
      if (nanosSince(lastDraw_, now) < kFrameNanos) return;
    }
    if (repaintPending_) repaintNow();
    draw(screen);
  }

  void beforeExternalProgram(const Screen& screen) override {
    if (!open_) return;
    model_ = &screen;
    // What the last program left on the terminal is painted over at most
    // once a frame: the next one writes at the model's cursor all the same.
    if (repaintPending_ && frameElapsedSince(lastRepaint_)) repaintNow();
    draw(screen);  // the model, and the real cursor at the model's cursor
    getyx(stdscr, cursorBeforeRow_, cursorBeforeCol_);  // where ncurses knows it to be
    // The program gets the terminal as the shell had it, on this screen.
    vidattr(A_NORMAL);
    doupdate();
    std::fflush(stdout);
    reset_shell_mode();  // the keypad's normal mode with it
  }

  void afterExternalProgram() override {
    if (!open_) return;
    reset_prog_mode();
    // In one write: the colours it may have left behind reset, the keypad's
    // application mode, and the cursor, which may be anywhere now, put back,
    // addressed absolutely, where ncurses still takes it to be. Whatever the
    // program wrote is forgotten: a drawing repaints all from the window,
    // which still holds the model as last drawn, at the next wait or key
    // read, or once a frame has passed.
    add(attributesOff_);
    add(keypadOn_);
    if (usable(cursor_address)) add(tiparm(cursor_address, cursorBeforeRow_, cursorBeforeCol_));
    writePending();
    repaintPending_ = true;
    shownShape_ = -1;
  }

  void restore() override {
    if (!open_) return;
    if (!alternateScreen_) {
      // The screen stays as we leave it (the Linux console, vt100): blank in
      // the terminal's own colours, not the status screen's, with the
      // cursor on the bottom row for the shell.
      wattrset(stdscr, A_NORMAL);
      wbkgdset(stdscr, ' ');
      werase(stdscr);
      wmove(stdscr, LINES - 1, 0);
      wnoutrefresh(stdscr);
    } else if (model_) {
      // The last screen as the model has it, with nothing of the last
      // program's output left, before the user's screen comes back.
      if (repaintPending_) repaintNow();
      draw(*model_);
    }
    open_ = false;
    if (live == this) live = nullptr;
    curs_set(1);
    doupdate();
    emit(cursorReset_);
    endwin();
    delscreen(sp_);
    sp_ = nullptr;
  }

  Key readKey() override {
    Key key;
    if (!open_) {
      key.kind = Key::Closed;
      return key;
    }
    if (model_) refresh(*model_, true);
    for (;;) {
      wint_t wc = 0;
      int r = wget_wch(stdscr, &wc);
      if (r == ERR) {
        if (pendingTermination() != 0 || inputGone()) {
          key.kind = Key::Closed;
          return key;
        }
        if (resized && model_) draw(*model_);
        continue;  // no key yet
      }
      if (r == KEY_CODE_YES) {
        if (wc == KEY_RESIZE) {
          measure();
          clearok(curscr, TRUE);
          drawnValid_ = false;
          if (model_) draw(*model_);
          continue;
        }
        key.kind = decodeKeyCode(static_cast<int>(wc));
        return key;
      }
      switch (wc) {
        case 0x7F: case 0x08: key.kind = Key::Backspace; return key;
        case '\r': case '\n': key.kind = Key::Enter; return key;
        case 0x1B: key.kind = Key::Esc; return key;
        default: break;
      }
      int code = unicodeToCp437(static_cast<char32_t>(wc));
      if (code >= 32 && code <= 175) {
        key.kind = Key::Char;
        key.ch = static_cast<uint8_t>(code);
      } else {
        key.kind = Key::Other;
      }
      return key;
    }
  }

  void discardTypeAhead() override {
    if (open_) flushinp();
  }
  void beep() override {
    if (open_) ::beep();
  }

 private:
  struct Look {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool ready = false;
  };

  static bool inputGone() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  void measure() {
    visibleRows_ = LINES < kRows ? LINES : kRows;
    visibleCols_ = COLS < kCols ? COLS : kCols;
  }

  // Common forms of the editing keys, whatever the terminfo entry says.
  void defineKeys() {
    struct Form {
      const char* seq;
      int code;
    };
    static const Form forms[] = {
        {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},  {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
        {"\033[F", KEY_END},   {"\033OF", KEY_END},   {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
        {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},   {"\033[D", KEY_LEFT},  {"\033OD", KEY_LEFT},
        {"\033[C", KEY_RIGHT}, {"\033OC", KEY_RIGHT}, {"\033OM", KEY_ENTER},
    };
    for (const Form& f : forms)
      if (key_defined(f.seq) == 0) define_key(f.seq, f.code);
    const char* kend5 = tigetstr(const_cast<char*>("kEND5"));
    if (usable(kend5)) ctrlEnd_[0] = key_defined(kend5);
    int xterm = key_defined("\033[1;5F");
    if (xterm == 0 && define_key("\033[1;5F", kCtrlEndCode) == OK) xterm = kCtrlEndCode;
    ctrlEnd_[1] = xterm;
  }

  Key::Kind decodeKeyCode(int code) const {
    switch (code) {
      case KEY_BACKSPACE: return Key::Backspace;
      case KEY_DC: return Key::Del;
      case KEY_LEFT: return Key::Left;
      case KEY_RIGHT: return Key::Right;
      case KEY_HOME: return Key::Home;
      case KEY_END: return Key::End;
      case KEY_IC: return Key::Ins;
      case KEY_ENTER: return Key::Enter;
      default: break;
    }
    if (code > 0 && (code == ctrlEnd_[0] || code == ctrlEnd_[1])) return Key::CtrlEnd;
    return Key::Other;
  }

  // ncurses flushes its output after every cursor move until the screen
  // has been suspended and resumed once, so a drawing would go out in
  // dozens of writes, each a wake-up of the terminal. One suspend and
  // resume before anything is drawn, with its output sent to a spare
  // pseudo-terminal: the real one would see the alternate screen left and
  // entered again, and the palette reset. Without the spare, drawing is
  // only slower.
  static void settleOutput() {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char* name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    int spare = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    int saved = spare >= 0 ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    if (saved >= 0) doupdate();  // what is pending (the modes set so far) goes to the terminal
    if (saved >= 0 && dup2(spare, STDOUT_FILENO) >= 0) {
      endwin();
      doupdate();
      dup2(saved, STDOUT_FILENO);
      clearok(curscr, TRUE);  // what ncurses drew went to the spare
    }
    for (int fd : {saved, spare, master})
      if (fd >= 0) ::close(fd);
  }

  const Look& look(uint8_t attr) {
    Look& l = looks_[attr];
    if (l.ready) return l;
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    if (colour_) {
      short fgColour = kPcToAnsi[fg & 7];
      if (fg & 8) {
        if (COLORS >= 16) fgColour = static_cast<short>(fgColour + 8);
        else l.attrs |= A_BOLD;
      }
      l.pair = pairFor(fgColour, kPcToAnsi[bg]);
    } else {
      if (bg != 0) l.attrs |= A_REVERSE;
      if (fg & 8) l.attrs |= A_BOLD;
    }
    if (attr & 0x80) l.attrs |= A_BLINK;
    l.ready = true;
    return l;
  }

  short pairFor(short fg, short bg) {
    short& p = pairs_[fg][bg];
    if (p >= 0) return p;
    if (nextPair_ < COLOR_PAIRS && init_pair(nextPair_, fg, bg) == OK) p = nextPair_++;
    else p = 0;
    return p;
  }

  // The window's new size, when it changed: the clipping follows, and the
  // next drawing is whole.
  void followResize() {
    resized = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    measure();
    clearok(curscr, TRUE);
    drawnValid_ = false;
  }

  void draw(const Screen& screen) {
    if (resized) followResize();
    cchar_t line[kCols];
    for (int r = 0; r < visibleRows_; ++r) {
      const Cell* cells = &screen.cell(r, 0);
      const Cell* drawn = &drawn_[r * kCols];
      // Only the cells from the first to the last that changed: most
      // drawings change a few digits.
      int first = 0, last = visibleCols_ - 1;
      if (drawnValid_) {
        while (first <= last && cells[first] == drawn[first]) ++first;
        while (last >= first && cells[last] == drawn[last]) --last;
        if (first > last) continue;
      }
      for (int c = first; c <= last; ++c) {
        wchar_t glyph[2] = {unicode_ ? static_cast<wchar_t>(cp437ToUnicode(cells[c].ch))
                                     : static_cast<wchar_t>(cp437ToAscii(cells[c].ch)),
                            0};
        const Look& l = look(cells[c].attr);
        setcchar(&line[c], glyph, l.attrs, l.pair, nullptr);
      }
      mvwadd_wchnstr(stdscr, r, first, line + first, last - first + 1);
      std::memcpy(&drawn_[r * kCols], cells, sizeof(Cell) * kCols);
    }
    drawnValid_ = true;
    drawnGeneration_ = screen.generation();

    const Cursor& cur = screen.cursor();
    bool inside = cur.row >= 0 && cur.row < visibleRows_ && cur.col >= 0 && cur.col < visibleCols_;
    // Scan lines from 5 down look like an underline; a taller cursor is a block.
    int shape = cur.hidden() || !inside ? 0 : (cur.startLine & 0x0F) >= 5 ? 1 : 2;
    if (shape != shownShape_) curs_set(shape == 0 ? 0 : usable(cursorStyle_) || shape == 1 ? 1 : 2);
    if (inside) wmove(stdscr, cur.row, cur.col);
    wnoutrefresh(stdscr);
    doupdate();
    if (shape != shownShape_ && shape != 0 && usable(cursorStyle_))
      emit(tiparm(cursorStyle_, shape == 1 ? 3 : 1));  // blinking underline or block
    shownShape_ = shape;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &lastDraw_);
  }

  void repaintNow() {
    clearok(curscr, TRUE);
    repaintPending_ = false;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &lastRepaint_);
  }
  bool frameElapsedSince(const timespec& then) const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return nanosSince(then, now) >= kFrameNanos;
  }

  SCREEN* sp_;
  bool open_ = true;
  bool unicode_;
  bool colour_ = false;
  int visibleRows_ = 0, visibleCols_ = 0;
  const char* cursorStyle_ = nullptr;
  const char* cursorReset_ = nullptr;
  const char* keypadOn_ = nullptr;
  const char* attributesOff_ = nullptr;
  int ctrlEnd_[2] = {0, 0};
  bool alternateScreen_ = false;

  const Screen* model_ = nullptr;
  Cell drawn_[kRows * kCols];
  bool drawnValid_ = false;
  uint64_t drawnGeneration_ = 0;
  int shownShape_ = -1;
  timespec lastDraw_{};
  bool repaintPending_ = false;  // an external program may have written
  int cursorBeforeRow_ = 0, cursorBeforeCol_ = 0;
  timespec lastRepaint_{};

  Look looks_[256];
  short pairs_[16][8];
  short nextPair_ = 1;
};

void restoreAtExit() {
  if (live) live->restore();
}

}  // namespace

std::unique_ptr<Terminal> openTerminal(std::string* err) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (err) err->clear();  // cron, a pipe: no screen, and nothing amiss
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    if (err) *err = "the terminal type (TERM) is not set to one that can place the cursor";
    return nullptr;
  }
  struct sigaction winch {};
  winch.sa_handler = noteResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, nullptr);
  std::setlocale(LC_CTYPE, "");
  bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  SCREEN* sp = newterm(nullptr, stdout, stdin);
  if (sp == nullptr) {
    if (err) {
      *err = std::string("no terminal description for TERM=") + term +
             "; set TERM (e.g. xterm-256color)";
    }
    return nullptr;
  }
  set_term(sp);
  return std::make_unique<NcursesTerminal>(sp, unicode);
}

}  // namespace kel::screen
