/*
 * Drives a StatusScreen through one whole category and into a second, then prints test patterns
 * over its model before the final sync().
 */
#include "terminal/demo_screen_support.h"

#include <string>

namespace kel::test {

void drawDemoStatus(StatusScreen& st) {
  st.open();
  st.beginRun();
  st.beginCategory("C:\\FILES\\GAMES", "Games and fun");
  st.showRecord(12);
  st.showCategoryCounts("1,234", "5,678,901");
  st.showSorting("Games and fun");
  st.endSorting();
  st.showTotals("1,234", "5,678,901");
  st.endCategory();
  st.beginCategory(kHostileDir, kHostileDescription);
  st.showRecord(3);
  st.showCategoryCounts("1", "2");

  screen::Screen& s = st.screen();
  std::string codes(256, '\0');
  for (int i = 0; i < 256; ++i) codes[i] = static_cast<char>(i);
  // The last row starts at code 240, where substr stops after the 16 codes left.
  for (int row = 0; row < 4; ++row)
    s.printAt(9 + row, 0, 0x07, std::string_view(codes).substr(row * 80, 80));
  for (int fg = 0; fg < 16; ++fg) s.printAt(16, fg, static_cast<uint8_t>(fg), "F");
  // The background sits in bits 4-6: bg 1 gives 0x1F, white on blue.
  for (int bg = 0; bg < 8; ++bg) s.printAt(16, 20 + bg, static_cast<uint8_t>(bg << 4 | 0x0F), "B");
  s.printAt(16, 30, 0x9F, "blink");
  st.sync();
}

}  // namespace kel::test
