// printf-style prints on the screen model: the tests' plain reference for
// what the status lines write, and the demo program's key echo.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "screen/screen.h"

namespace kel::testing {

namespace detail {

// Nothing past column 79 is ever written, so a formatted text needs no more.
constexpr int kFormatRoom = 256;

inline std::string_view formatInto(char (&text)[kFormatRoom], const char* format, va_list args) {
  int n = std::vsnprintf(text, sizeof text, format, args);
  if (n < 0) return {};
  return std::string_view(text, std::min<size_t>(n, sizeof text - 1));
}

}  // namespace detail

// Screen::printAt after expanding `format` as printf does.
__attribute__((format(printf, 5, 6))) inline void printfAt(screen::Screen& s, int row, int col,
                                                           uint8_t attr, const char* format, ...) {
  char text[detail::kFormatRoom];
  va_list args;
  va_start(args, format);
  std::string_view expanded = detail::formatInto(text, format, args);
  va_end(args);
  s.printAt(row, col, attr, expanded);
}

// Screen::printInWindow after expanding `format` as printf does.
__attribute__((format(printf, 5, 6))) inline void printfInWindow(screen::Screen& s, int row,
                                                                 int col, uint8_t attr,
                                                                 const char* format, ...) {
  char text[detail::kFormatRoom];
  va_list args;
  va_start(args, format);
  std::string_view expanded = detail::formatInto(text, format, args);
  va_end(args);
  s.printInWindow(row, col, attr, expanded);
}

}  // namespace kel::testing
