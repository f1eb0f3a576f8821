// A keyboard that plays a script of keys, records what the program asked of
// it, and keeps a copy of the screen as it stood at every key read.
#pragma once

#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace kel::testing {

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

// Counts forced refreshes and the reads they came before.
class CountingDisplay : public screen::Display {
 public:
  void refresh(const screen::Screen&, bool force) override { forced_ += force ? 1 : 0; }
  void beforeExternalProgram(const screen::Screen&) override {}
  void afterExternalProgram() override {}
  void restore() override {}
  int forced() const { return forced_; }

 private:
  int forced_ = 0;
};

// `count` characters of a screen row.
inline std::string rowText(const screen::Screen& s, int row, int col, int count) {
  std::string text;
  for (int c = col; c < col + count; ++c) text.push_back(static_cast<char>(s.cell(row, c).ch));
  return text;
}

}  // namespace kel::testing
