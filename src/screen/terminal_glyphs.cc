/*
 * Maps a screen byte to one ASCII character, passing printable codes through and choosing
 * look-alikes for the rest by their Unicode value.
 */
#include "screen/terminal_glyphs.h"

#include "text/cp437.h"

namespace kel::screen {

char cp437ToAscii(uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code == 0 || code == 0xFF) return ' ';
  const char32_t g = cp437ToUnicode(code);
  switch (g) {
    case U'\u2500': case U'\u2550': return '-';
    case U'\u2502': case U'\u2551': return '|';
    case U'\u2591': case U'\u2592': case U'\u2593': case U'\u2588':
    case U'\u2584': case U'\u258C': case U'\u2590': case U'\u2580': return '#';
    default: break;
  }
  // Must follow the switch, as straight lines lie in this range too: 0xCD (U+2550) has already
  // become '-', while 0xC9 (U+2554) arrives here.
  if (g >= U'\u2500' && g <= U'\u257F') return '+';  // corners and junctions
  return '?';
}

}  // namespace kel::screen
