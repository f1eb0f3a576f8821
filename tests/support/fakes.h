// The fakes the tests put where the program meets the system: a clock, a
// command interpreter, a keyboard and a display.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/command.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace kel::testing {

// A clock that always tells the same moment.
class FixedClock : public Clock {
 public:
  FixedClock(LocalDate d, LocalTime t) : moment_{d, t} {}
  LocalMoment now() override { return moment_; }

 private:
  LocalMoment moment_;
};

// Records every command. The two sort commands are carried out as the
// stand-in sorters do (ASCII letters folded to upper case, ties by raw
// bytes, line ends kept); an archiver command writes its archive of the
// list alone; any other command succeeds without doing anything.
class RecordingInterpreter : public CommandInterpreter {
 public:
  CommandResult run(const std::string& command) override;
  std::vector<std::string> commands;
  // Commands that exit with status 1 and write nothing.
  std::vector<std::string> failing;
  // Called with each command before it is carried out.
  std::function<void(const std::string&)> onRun;
  // When not negative: sort commands after this many succeed without
  // writing anything.
  int sortsToDo = -1;
};

// A keyboard that plays a script of keys, records what the program asked of
// it, and keeps a copy of the screen as it stood at every key read.

using screen::Key;

inline Key key(Key::Kind kind) { return Key{kind, 0}; }
inline Key charKey(uint8_t ch) { return Key{Key::Char, ch}; }

class ScriptedKeyboard : public screen::Keyboard {
 public:
  explicit ScriptedKeyboard(const screen::Screen& screen) : screen_(screen) {}

  ScriptedKeyboard& press(Key k, std::function<void()> before = {}) {
    script_.push_back({k, std::move(before)});
    return *this;
  }
  ScriptedKeyboard& press(Key::Kind kind) { return press(key(kind)); }
  // Each byte as a character key.
  ScriptedKeyboard& type(std::string_view text) {
    for (unsigned char c : text) press(charKey(c));
    return *this;
  }
  // The text, then Enter.
  ScriptedKeyboard& answer(std::string_view text) { return type(text).press(Key::Enter); }

  // The script's keys in order; Closed once it has run out.
  Key readKey() override {
    seen_.push_back(screen_);
    if (script_.empty()) return key(Key::Closed);
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.before) step.before();
    return step.key;
  }
  void discardTypeAhead() override { ++discards_; }
  void beep() override { ++beeps_; }

  // The number of keys scripted so far: the index in seen() of the read
  // that takes the next key scripted.
  size_t scripted() const { return seen_.size() + script_.size(); }
  int beeps() const { return beeps_; }
  int discards() const { return discards_; }
  bool finished() const { return script_.empty(); }
  // The screen at each read, oldest first.
  const std::vector<screen::Screen>& seen() const { return seen_; }

 private:
  struct Step {
    Key key;
    std::function<void()> before;  // runs as the key is read
  };
  const screen::Screen& screen_;
  std::deque<Step> script_;
  std::vector<screen::Screen> seen_;
  int beeps_ = 0, discards_ = 0;
};

// Records what the program asks of its display: "draw" (a forced refresh),
// "update", "before" and "after" an external program, "restore".
class RecordingDisplay : public screen::Display {
 public:
  void refresh(const screen::Screen&, bool force) override {
    calls.push_back(force ? "draw" : "update");
  }
  void beforeExternalProgram(const screen::Screen&) override { calls.push_back("before"); }
  void afterExternalProgram() override { calls.push_back("after"); }
  void restore() override { calls.push_back("restore"); }
  // The number of forced refreshes.
  int forced() const { return static_cast<int>(std::count(calls.begin(), calls.end(), "draw")); }

  std::vector<std::string> calls;
};

// `count` characters of a screen row.
inline std::string rowText(const screen::Screen& s, int row, int col, int count) {
  std::string text;
  for (int c = col; c < col + count; ++c) text.push_back(static_cast<char>(s.cell(row, c).ch));
  return text;
}

}  // namespace kel::testing
