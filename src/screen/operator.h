// What the operator works at: the screen model, the keyboard and the
// terminal the model is shown on, handed together to the widgets that wait
// for keys.
#pragma once

#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace kel::screen {

struct Operator {
  Screen& screen;
  Keyboard& keyboard;
  Display* display = nullptr;  // null: nowhere to show it (headless, tests)
};

}  // namespace kel::screen
