/*
 * Runs a program under a pseudo-terminal and keeps a libvterm emulator in step with what it
 * prints, so tests can ask what a user would see. Output is appended to raw_ by readAvailable, and
 * feed passes it on to the emulator from fed_ onwards; the wait functions repeat this until a
 * condition holds, the output ends or time runs out. Nothing is read in the background: the screen
 * moves on only while a test calls one of the waiting, pumping, typing or resizing methods. start
 * must come before those.
 */
#include "terminal/pty_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>

extern char** environ;

namespace kel::test {

namespace {

int propCallback(VTermProp prop, VTermValue* val, void* user) {
  auto* t = static_cast<PtyTerminal*>(user);
  switch (vterm_get_prop_type(prop)) {
    case VTERM_VALUETYPE_BOOL: t->noteProp(prop, val->boolean); break;
    case VTERM_VALUETYPE_INT: t->noteProp(prop, val->number); break;
    // Of a value that is neither boolean nor integer, such as a title string, only the fact that
    // it was set is passed on.
    default: t->noteProp(prop, 1); break;
  }
  return 1;
}

void outputCallback(const char* s, size_t len, void* user) {
  // The emulator's answers to queries go back to the program.
  int fd = *static_cast<int*>(user);
  while (len > 0) {
    ssize_t n = ::write(fd, s, len);
    if (n <= 0) return;
    s += n;
    len -= static_cast<size_t>(n);
  }
}

const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, propCallback, nullptr, nullptr, nullptr, nullptr,
};

// Gives -1 for the terminal's default colour, the palette index for an indexed one, and a number
// from 1000 up for direct RGB, so the three kinds cannot be confused.
int colourIndex(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 1000 + (c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);  // not expected
}

}  // namespace

std::string utf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // U+2550 takes this branch: 0xE0 | 2, 0x80 | 0x15 and 0x80 | 0x10 give the bytes E2 95 90.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

// Outside the terminal's own escape sequences, every byte must be part of
// a printable UTF-8 character: no C0 control but the cursor motions ncurses
// uses, no C1 control, no invalid byte, and no OSC or BEL at all.
std::string rawControlFault(const std::string& raw) {
  for (size_t i = 0; i < raw.size();) {
    unsigned char b = raw[i];
    if (b == 0x1B) {
      if (i + 1 >= raw.size()) return "ESC at the end";
      unsigned char n = raw[i + 1];
      // These four open OSC, DCS, APC and PM strings, whose text would otherwise be taken for
      // printed characters.
      if (n == ']' || n == 'P' || n == '_' || n == '^') return "string sequence at " + std::to_string(i);
      i += 2;
      if (n == '[') {
        while (i < raw.size() && (raw[i] < 0x40 || raw[i] > 0x7E)) ++i;
        // Steps over the final byte, which the loop above stops at.
        ++i;
      } else if (n >= 0x20 && n <= 0x2F) {
        ++i;  // charset designation: one more byte
      }
      continue;
    }
    if (b < 0x20) {
      if (b != '\r' && b != '\n' && b != '\b' && b != '\t') return "control " + std::to_string(b) + " at " + std::to_string(i);
      ++i;
      continue;
    }
    if (b < 0x80) {
      if (b == 0x7F) return "DEL at " + std::to_string(i);
      ++i;
      continue;
    }
    int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > raw.size()) return "bad UTF-8 at " + std::to_string(i);
    // The shift leaves the lead byte's payload bits: for a length of 3 the mask is 0x0F, so E2
    // contributes 2.
    char32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      unsigned char cb = raw[i + k];
      if ((cb & 0xC0) != 0x80) return "bad UTF-8 at " + std::to_string(i);
      cp = cp << 6 | (cb & 0x3F);
    }
    if (cp >= 0x80 && cp <= 0x9F) return "C1 control at " + std::to_string(i);
    i += len;
  }
  return "";
}

PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // The address of master_ is handed over, not its value, because the descriptor is opened only
  // later, in start.
  vterm_output_set_callback(vt_, outputCallback, &master_);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  // A status_ below 0 means waitExit has not collected the child, so it is killed and reaped here,
  // leaving neither a running program nor a zombie behind.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void PtyTerminal::noteProp(int prop, int value) {
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: cursorVisible_ = value != 0; break;
    case VTERM_PROP_CURSORSHAPE: cursorShape_ = value; break;
    case VTERM_PROP_ALTSCREEN: altScreen_ = value != 0; break;
    case VTERM_PROP_TITLE:
    case VTERM_PROP_ICONNAME: titleSet_ = true; break;
    default: break;
  }
}

bool PtyTerminal::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& dir) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("TERM=") || v.starts_with("LC_ALL=") || v.starts_with("COLUMNS=") ||
        v.starts_with("LINES="))
      continue;
    environment.emplace_back(v);
  }
  environment.push_back("TERM=xterm-256color");
  environment.push_back("LC_ALL=C.UTF-8");
  // Under the sanitizer build a program may have the faketime library
  // preloaded ahead of the sanitizer runtime.
  if (!std::getenv("ASAN_OPTIONS")) environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  for (const std::string& e : env) {
    std::string name = e.substr(0, e.find('=') + 1);
    // The caller's setting replaces an inherited or default one of the same name, so the program
    // never finds two. The name is compared with its '=' included, so TERM= does not match
    // TERMINFO=.
    std::erase_if(environment, [&](const std::string& old) { return old.starts_with(name); });
    environment.push_back(e);
  }

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // The size is given at the fork, so the program finds the right dimensions from its first query.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // In the child only _exit is used, so the test process's exit handlers and buffered output are
    // not run a second time. 126 tells of a failed chdir, 127 of a failed execve.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // execve does not search PATH, so the first argument must be a path to the program.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // Non-blocking, so that readAvailable can read until EAGAIN and type can notice a full input
  // queue instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

// The pass that meets the end of the output still feeds its last bytes before it returns false;
// later calls return false at once.
bool PtyTerminal::pump(int waitMs) {
  if (!readAvailable(waitMs)) return false;
  feed(raw_.size());
  vterm_screen_flush_damage(screen_);
  return !eof_;
}

// True does not mean that bytes came: a timeout gives true as well, and so does the read that
// finds the end, which lets the caller feed what arrived with it. Only a call made after the end
// gives false.
bool PtyTerminal::readAvailable(int waitMs) {
  if (eof_) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return true;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      raw_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    eof_ = true;  // EIO: every slave descriptor is closed
    break;
  }
  return true;
}

// libvterm 0.1.4 drops the character written after a REP (CSI n b) that
// reached the last column, so repeats are spelt out before it sees them.
// ncurses repeats only ASCII characters, right after writing one.
void PtyTerminal::feed(size_t end) {
  // An escape sequence cut off at end stays unfed, with fed_ at its ESC, until more output
  // completes it; after the last read it is passed on as it is. lastGraphic_ is kept between
  // calls, so a repeat still works when its character came in an earlier read.
  std::string out;
  size_t i = fed_;
  const bool last = eof_ && end == raw_.size();  // nothing more will come
  while (i < end) {
    unsigned char b = raw_[i];
    if (b == 0x1B) {
      if (i + 1 >= end && !last) break;  // the rest comes with the next read
      if (i + 1 < end && raw_[i + 1] == '[') {
        size_t j = i + 2;
        while (j < end && (raw_[j] < 0x40 || raw_[j] > 0x7E)) ++j;
        if (j >= end && !last) break;
        if (j < end && raw_[j] == 'b' && lastGraphic_ != 0) {
          // After a '-', "ESC [ 5 b" adds five more dashes; a missing or zero count adds one.
          int count = std::atoi(raw_.substr(i + 2, j - i - 2).c_str());
          out.append(count > 0 ? count : 1, lastGraphic_);
        } else {
          out.append(raw_, i, std::min(j + 1, end) - i);
        }
        i = j + 1;
        lastGraphic_ = 0;
        continue;
      }
      lastGraphic_ = 0;
    } else {
      lastGraphic_ = b >= 0x20 && b < 0x7F ? static_cast<char>(b) : 0;
    }
    out += static_cast<char>(b);
    ++i;
  }
  // i may be one past end when an unfinished last sequence was flushed, hence the limit.
  fed_ = std::min(i, end);
  vterm_input_write(vt_, out.data(), out.size());
}

bool PtyTerminal::waitFor(const std::function<bool()>& done, int limitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (done()) return true;
    // The condition is asked once more on leaving, since the last pump may have just made it true.
    if (!pump(20) || std::chrono::steady_clock::now() > end) return done();
  }
}

// The output is given to the emulator one escape sequence (and the text
// after it) at a time, and `done` is asked after each: a screen that stood
// only for a moment, between two drawings that came in one read, is seen.
bool PtyTerminal::waitForMoment(const std::function<bool()>& done, int limitMs) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (done()) return true;
    bool more = readAvailable(20);
    while (fed_ < raw_.size()) {
      // The search starts one byte on because fed_ may itself stand on an ESC; the piece then runs
      // up to the next one.
      size_t next = raw_.find('\x1b', fed_ + 1);
      size_t before = fed_;
      feed(next == std::string::npos ? raw_.size() : next);
      if (fed_ == before) feed(raw_.size());  // an escape sequence not yet whole
      vterm_screen_flush_damage(screen_);
      if (done()) return true;
      // Even the whole remainder could not be fed, so the loop goes back to read the rest of the
      // sequence.
      if (fed_ == before) break;
    }
    if (!more || std::chrono::steady_clock::now() > limit) return done();
  }
}

bool PtyTerminal::waitForText(int row, int col, std::string_view text, int limitMs) {
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes, because text() takes a
  // number of cells.
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  return waitFor([&] { return this->text(row, col, count) == text; }, limitMs);
}

int PtyTerminal::waitExit(int limitMs) {
  // A child can be reaped only once, so its status is kept for later calls.
  if (status_ >= 0) return status_;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    // Reading goes on while waiting; otherwise a program that fills the terminal's buffer would
    // block on its write and never exit.
    pump(20);
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // The program may have printed more just before it ended: pump stays true until every slave
      // descriptor is closed, so this collects the rest.
      while (pump(20)) {
      }
      // A signal is told as a shell does it: SIGTERM, 15 on Linux, gives 143.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (std::chrono::steady_clock::now() > end) return -1;
  }
}

void PtyTerminal::resize(int rows, int cols) {
  // Output already waiting was drawn for the old size, so it is fed before the emulator changes.
  // The emulator is resized before the program is told, so that the redraw meets the new size.
  readAvailable(0);
  feed(raw_.size());
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtyTerminal::type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The program may be stuck writing its own output and so not reading its input; taking that
      // output lets it go on.
      pump(5);
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

TermCell PtyTerminal::cell(int row, int col) const {
  VTermScreenCell c{};
  VTermPos pos{row, col};
  vterm_screen_get_cell(screen_, pos, &c);
  TermCell out;
  // A cell never written holds 0 and reads as a space, so blank areas compare equal to printed
  // spaces.
  out.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.fg = colourIndex(c.fg, true);
  out.bg = colourIndex(c.bg, false);
  out.bold = c.attrs.bold;
  out.blink = c.attrs.blink;
  return out;
}

std::string PtyTerminal::text(int row, int col, int count) const {
  std::string out;
  // Cells past the right edge are left out, so the result may hold fewer than count characters.
  for (int i = 0; i < count && col + i < cols_; ++i) out += utf8(cell(row, col + i).glyph);
  return out;
}

int PtyTerminal::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int PtyTerminal::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

bool PtyTerminal::canonicalEcho() const {
  termios t{};
  // On Linux the master descriptor reports the line settings the program made on its own side,
  // which shows whether it put them back.
  if (tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

}  // namespace kel::test
