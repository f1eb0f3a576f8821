// What the tests read of the screen model that the program itself never asks.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/screen.h"

namespace kel::testing {

// Whether window `id` is the selected one, as printInWindow shows it: a mark
// written at (0, 0) of the selected window, on a copy of the screen, lands
// on that window's top-left cell.
inline bool isSelected(const screen::Screen& s, int id) {
  screen::Screen probe = s;
  const screen::Screen::Window& w = s.window(id);
  const screen::Cell before = s.cell(w.top, w.left);
  const char mark = before.ch == '#' ? '*' : '#';
  const uint8_t attr = static_cast<uint8_t>(before.attr ^ 0xFF);
  probe.printInWindow(0, 0, attr, std::string_view(&mark, 1));
  return probe.cell(w.top, w.left) == screen::Cell{static_cast<uint8_t>(mark), attr};
}

}  // namespace kel::testing
