// Keys as the edit field and the message box see them.
#pragma once

#include <cstdint>

namespace kel::screen {

struct Key {
  enum Kind : uint8_t {
    Char,       // `ch` holds its CP437 code
    Backspace, Del, Left, Right, Home, End, CtrlEnd, Ins, Enter, Esc,
    Other,      // anything else: refused
    Closed,     // no more input (the terminal went away)
  };
  Kind kind = Other;
  uint8_t ch = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual Key readKey() = 0;
  // Throws away the keys typed ahead.
  virtual void discardTypeAhead() = 0;
  // A short tone (the terminal's bell).
  virtual void beep() = 0;
};

}  // namespace kel::screen
