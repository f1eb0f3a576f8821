// Where the screen model is shown: a real terminal, or nothing (headless).
#pragma once

#include "screen/screen.h"

namespace kel::screen {

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the model. With `force` false it may
  // skip the work when the last refresh was recent (the rate is bounded);
  // with `force` true it draws now.
  virtual void refresh(const Screen& screen, bool force) = 0;
  // Around an external program that writes to the same terminal: before it,
  // the terminal shows the model and the cursor stands at the model's cursor,
  // in the terminal's normal mode; after it, the program's output stays on
  // the terminal until the model's cells are redrawn over it.
  virtual void beforeExternalProgram(const Screen& screen) = 0;
  virtual void afterExternalProgram() = 0;
  // Gives the terminal back as it was found (every exit path calls it; safe
  // to call twice).
  virtual void restore() = 0;
};

}  // namespace kel::screen
