// A plain-ASCII stand-in for the screen's code page 437 bytes, for
// terminals without UTF-8 (the glyphs themselves are in text/cp437.h).
#pragma once

#include <cstdint>

namespace kel::screen {

// A plain-ASCII stand-in for a CP437 code, for terminals without UTF-8:
// the code itself for 32-126, a line or block look-alike, or '?'.
char cp437ToAscii(uint8_t code);

}  // namespace kel::screen
