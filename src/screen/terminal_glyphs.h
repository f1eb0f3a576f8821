// Code page 437 and Unicode: the glyph a terminal shows for each screen
// byte, and the byte a typed character stands for.
#pragma once

#include <cstdint>

namespace kel::screen {

// The Unicode glyph of a CP437 code. Codes 0-31 and 127 give their PC
// glyphs (smileys, arrows, the house), never a control character.
char32_t cp437ToUnicode(uint8_t code);

// The CP437 code of a Unicode character, or -1 when it has none.
int unicodeToCp437(char32_t ch);

// A plain-ASCII stand-in for a CP437 code, for terminals without UTF-8:
// the code itself for 32-126, a line or block look-alike, or '?'.
char cp437ToAscii(uint8_t code);

}  // namespace kel::screen
