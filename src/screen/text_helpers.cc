/*
 * Bounded copying, overlaying and searching of NUL-terminated text, where a capacity counts the
 * terminator as well.
 */
#include "screen/text_helpers.h"

#include <cstring>

namespace kel {

int copySubstring(const char* text, char* holder, int start, int count, int capacity) {
  if (start < 0) return -1;
  if (capacity < 1) return -2;
  size_t length = std::strlen(text);
  if (length < static_cast<size_t>(start)) return -3;
  if (count < 0) return -4;
  // Judged on the count asked for, not on what is left: count 6 with capacity 6 is refused even
  // for a two-character text.
  if (count > capacity - 1) return -5;
  size_t avail = length - start;
  size_t n = avail < static_cast<size_t>(count) ? avail : static_cast<size_t>(count);
  std::memcpy(holder, text + start, n);
  holder[n] = '\0';
  return static_cast<int>(n);
}

void overlayAt(const char* text, char* holder, int column, int count, int capacity) {
  if (column < 0 || count <= 0) return;
  int oldLength = static_cast<int>(strnlen(holder, capacity));
  // Writing past the old terminator would leave the new text hidden behind it.
  if (oldLength < column) return;
  int limit = capacity - 1;
  int written = 0;
  for (int at = column; written < count && text[written] != '\0' && at < limit; ++at) {
    holder[at] = text[written++];
  }
  int end = column + written;
  // An overlay ending inside the old text keeps its tail: "XY" at column 2 of "abcdef" gives
  // "abXYef".
  if (end > oldLength) holder[end] = '\0';
}

int findText(const char* needle, const char* text) {
  const char* at = std::strstr(text, needle);
  return at ? static_cast<int>(at - text) : -1;
}

}  // namespace kel
