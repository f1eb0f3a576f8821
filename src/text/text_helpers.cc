/*
 * Cuts pieces out of terminated strings and lays text over fixed buffers, where a capacity counts
 * the terminator too. The two overlays share one copying loop, the one that keeps the length
 * beside the buffer.
 */
#include "text/text_helpers.h"

#include <algorithm>
#include <cstring>

namespace kel {

int copySubstring(const char* text, char* holder, int start, int count, int capacity) {
  if (start < 0) return -1;
  if (capacity < 1) return -2;
  size_t length = std::strlen(text);
  if (length < static_cast<size_t>(start)) return -3;
  if (count < 0) return -4;
  if (count > capacity - 1) return -5;
  // start may equal the length: avail is then 0 and the result is an empty copy, not an error.
  size_t avail = length - start;
  size_t n = avail < static_cast<size_t>(count) ? avail : static_cast<size_t>(count);
  std::memcpy(holder, text + start, n);
  holder[n] = '\0';
  return static_cast<int>(n);
}

void overlayAt(std::string_view text, char* holder, int& holderLength, int column, int count,
               int capacity) {
  // A column equal to the length passes and appends.
  if (column < 0 || count <= 0 || holderLength < column) return;
  int limit = capacity - 1;
  int written = 0;
  int available = static_cast<int>(text.size());
  for (int at = column; written < count && written < available && at < limit; ++at) {
    holder[at] = text[written++];
  }
  holderLength = std::max(holderLength, column + written);
}

void overlayAt(const char* text, char* holder, int column, int count, int capacity) {
  int length = static_cast<int>(strnlen(holder, capacity));
  int before = length;
  overlayAt(std::string_view(text), holder, length, column, count, capacity);
  // Growth wrote over the old terminator; an overlay that ends inside the text leaves it standing.
  if (length > before) holder[length] = '\0';
}

int findText(const char* needle, const char* text) {
  const char* at = std::strstr(text, needle);
  return at ? static_cast<int>(at - text) : -1;
}

}  // namespace kel
