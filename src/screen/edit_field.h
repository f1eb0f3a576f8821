// One line of text edited in place on the screen: the input field of the
// set-up questions.
#pragma once

#include <cstdint>
#include <string>

#include "screen/operator.h"

namespace kel::screen {

// Cursor shapes (scan lines of an 8-line cell).
constexpr int kUnderlineStart = 6, kUnderlineEnd = 7;
constexpr int kHalfBlockStart = 4, kHalfBlockEnd = 7;

// Lets the operator edit the `width` cells from (row, col) in `attr`. The
// field starts with the characters the screen holds there, the cursor on its
// first cell in overwrite mode. Enter and Esc end the editing; so does
// Key::Closed (no more input), which the caller treats as the end of the run.
// A key the field cannot take changes nothing, throws away the keys typed
// ahead and beeps. At the end the cells get back the attribute their first
// cell had before, `holder` receives the text without its trailing blanks,
// and the cursor is an underline with the visibility it had before.
// The operator's display, when there is one, is refreshed before every key
// read.
// Returns the key that ended the editing.
Key editField(const Operator& op, int row, int col, int width, std::string& holder, uint8_t attr);

}  // namespace kel::screen
