// Code page 437's glyphs: each printable and its own, so no byte of a
// description becomes a control on a terminal or in a converted document.
#include "text/cp437.h"

#include <gtest/gtest.h>

namespace kel::testing {
namespace {

TEST(Cp437, EveryCodeHasItsOwnPrintableGlyph) {
  for (int code = 1; code < 256; ++code) {
    char32_t g = cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g <= 0x9F)) << code;
    EXPECT_EQ(unicodeToCp437(g), code) << code;
  }
  struct Spot {
    uint8_t code;
    char32_t glyph;
  };
  for (Spot s : {Spot{0x01, U'\u263A'}, Spot{0x07, U'\u2022'}, Spot{0x1B, U'\u2190'},
                 Spot{0x7F, U'\u2302'}, Spot{0x80, U'\u00C7'}, Spot{0x9B, U'\u00A2'},
                 Spot{0xAF, U'\u00BB'}, Spot{0xB3, U'\u2502'}, Spot{0xC9, U'\u2554'},
                 Spot{0xCD, U'\u2550'}, Spot{0xDB, U'\u2588'}, Spot{0xE1, U'\u00DF'},
                 Spot{0xFE, U'\u25A0'}, Spot{0xFF, U'\u00A0'}})
    EXPECT_EQ(cp437ToUnicode(s.code), s.glyph) << int(s.code);
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);  // the euro sign has no code
}

}  // namespace
}  // namespace kel::testing
