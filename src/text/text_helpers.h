// Text helpers on terminated strings, used to cut fields out of input lines
// and to place values into fixed document lines.
#pragma once

#include <string_view>

namespace kel {

// Copies the characters of `text` from `start` on, at most `count` of them and
// stopping at the text's end, into `holder`, terminates the copy and returns
// the number copied. Writes nothing and returns, checked in this order:
//   -1 start is negative, -2 capacity is below 1, -3 text is shorter than
//   start characters, -4 count is negative, -5 count exceeds capacity - 1.
int copySubstring(const char* text, char* holder, int start, int count, int capacity);

// Places up to `count` characters of `text` into `holder` from `column` on.
// Nothing is written when the holder's text is shorter than `column`. Writing
// past the holder's terminator makes it grow; it never holds more than
// capacity - 1 characters (the text is cut there).
void overlayAt(const char* text, char* holder, int column, int count, int capacity);
// The same on a holder whose length is kept beside it (and updated), so that
// the text and the holder may carry NUL bytes as ordinary characters. The
// holder is not terminated.
void overlayAt(std::string_view text, char* holder, int& holderLength, int column, int count,
               int capacity);

// Position (from 0) of the first occurrence of `needle` in `text`, or -1.
int findText(const char* needle, const char* text);

}  // namespace kel
