// Code page 437 and Unicode: the glyph the PC shows for each byte, and the
// byte a Unicode character stands for. The screen draws with it, and the
// documents made for Linux and the web convert with it.
#pragma once

#include <cstdint>

namespace kel {

// The Unicode glyph of a CP437 code. Codes 0-31 and 127 give their PC
// glyphs (smileys, arrows, the house), never a control character.
char32_t cp437ToUnicode(uint8_t code);

// The CP437 code of a Unicode character, or -1 when it has none.
int unicodeToCp437(char32_t ch);

}  // namespace kel
