// A message in a framed box in the middle of the screen, acknowledged with
// Enter or Esc.
#pragma once

#include <string_view>

#include "screen/operator.h"

namespace kel::screen {

constexpr uint8_t kMessageBoxAttr = 0x70;   // black on light grey
constexpr uint8_t kMessageHintAttr = 0x74;  // red on light grey
constexpr std::string_view kMessageHint = " Press Enter to continue ";
// Longer texts are broken into lines at blanks.
constexpr int kMessageLineWidth = 70;

// Shows `text` in a double-line box with a shadow, centred on the screen,
// the hint in its bottom frame, and waits for Enter or Esc (any other key is
// refused: type-ahead thrown away and a beep). Then puts back the cells the
// box and its shadow covered and the cursor as it was; the selected window
// stays selected. Returns the key that ended the wait (Key::Closed when the
// input ended).
Key messageBox(const Operator& op, std::string_view text);

}  // namespace kel::screen
