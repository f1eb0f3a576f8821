// The screen the terminal test program draws, shared with the tests so
// they can build the same model and compare the terminal with it.
#pragma once

#include <string_view>

#include "console/status_screen.h"

namespace kel::test {

// A description and a directory name full of terminal controls.
constexpr std::string_view kHostileDir("C:\\BBS\x1b[?1049l\x07");
constexpr std::string_view kHostileDescription("\x1b]2;owned\x07\x1b[2J\x9b" "31m\x0e\x0f end");

// A run in the middle of its second category, plus every CP437 code on
// rows 9-12 and the sixteen foregrounds and eight backgrounds on row 16.
void drawDemoStatus(StatusScreen& status);

}  // namespace kel::test
