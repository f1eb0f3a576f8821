// The list's UTF-8 copy: every code page 437 byte as its glyph, CR LF as LF
// wherever the blocks of the list happen to split.
#include "documents/utf8_copy.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kel::testing {
namespace {

// Feeds `blocks` in order (none empty: an empty block is the end), then the end, and returns what was written.
std::string converted(const std::vector<std::string>& blocks) {
  TempDir dir;
  DosWriter out;
  std::string err;
  EXPECT_TRUE(out.create(dir.file("copy"), &err)) << err;
  Utf8Copy copy(out);
  for (const std::string& b : blocks) copy.add(b);
  copy.add({});
  EXPECT_TRUE(out.close(&err)) << err;
  return dir.read("copy");
}

TEST(Utf8Copy, GlyphsAndLineEnds) {
  const struct {
    const char* what;
    std::vector<std::string> blocks;
    const char* utf8;
  } cases[] = {
      {"box and text", {"\xC9\xCD\xBB ok\r\n"}, "╔═╗ ok\n"},
      {"accents, Greek, no-break space", {"\x82t\xE0 \x9B\xFF"}, "\u00E9t\u03B1 \u00A2\u00A0"},
      {"controls as the screen shows them", {std::string("\x01\x1B[2J\x07\x7F", 7)}, "☺←[2J•⌂"},
      {"NUL as a blank", {std::string("a\0b", 3)}, "a b"},
      {"a lone CR and a lone LF are glyphs", {"a\rb\nc"}, "a♪b◙c"},
      {"CR LF split between blocks", {"a\r", "\nb"}, "a\nb"},
      {"CR at a block's end, not before LF", {"a\r", "b"}, "a♪b"},
      {"CR at the very end", {"a\r"}, "a♪"},
      {"CR CR LF", {"\r\r\n"}, "♪\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(converted(c.blocks), c.utf8) << c.what;
  }
}

// The ad's rows of 80 characters, after the header box and its empty line,
// become lines of their own, however the blocks split them; nothing before
// or after the ad is folded.
TEST(Utf8Copy, AdRowsAsLines) {
  const std::string header = "1\r\n2\r\n3\r\n4\r\n5\r\n\r\n";
  const std::string row1(80, 'a'), row2 = std::string(79, 'b') + "\r";
  const std::string after = "\r\n" + std::string(100, 'c') + "\r\n";
  const std::string want = "1\n2\n3\n4\n5\n\n" + row1 + "\n" + std::string(79, 'b') + "♪\n" +
                           std::string(100, 'c') + "\n";
  EXPECT_EQ(converted({header + row1 + row2 + after}), want);
  // Split inside a row, at the rows' border and between the ad's last CR
  // and the line end after it.
  EXPECT_EQ(converted({header + row1.substr(0, 30), row1.substr(30), row2, after}), want);
  // Without an ad, the first category's empty line follows at once.
  EXPECT_EQ(converted({header + "\r\n" + std::string(100, 'c') + "\r\n"}),
            "1\n2\n3\n4\n5\n\n\n" + std::string(100, 'c') + "\n");
}

}  // namespace
}  // namespace kel::testing
