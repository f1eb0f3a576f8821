#include "text/message_text.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(EscapeControls, EachByteClass) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"MLIST.TXT", "MLIST.TXT"},
      {"", ""},
      // The title-setting and screen-clearing name from a KEL file's first line.
      {"\x1b]0;PWNED\a\x1b[2J", "\\x1B]0;PWNED\\x07\\x1B[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\tlead and trail\t", "\\x09lead and trail\\x09"},
      {"cr\rlf\n", "cr\\x0Dlf\\x0A"},
      {"del\x7f", "del\\x7F"},
      {"c1 \x9b" "2J \x80 \x9f", "c1 \\x9B2J \\x80 \\x9F"},
      // C1 written in UTF-8 is a control all the same, shown byte by byte.
      {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},
      // Printable UTF-8 and the upper half of CP437 stay as they are.
      {"\xc3\x9c" "ber \xe2\x94\x80 \xf0\x9f\x98\x80", "\xc3\x9c" "ber \xe2\x94\x80 \xf0\x9f\x98\x80"},
      {"CP437 \xe9\xa0\xff", "CP437 \xe9\xa0\xff"},
      // A sequence cut short, or with a bad continuation, is taken byte by byte.
      {"\xe2\x94", "\xe2\\x94"},
      {"\xe2\x94" "A", "\xe2\\x94" "A"},
      {"\xc3", "\xc3"},
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const std::string once = escapeControls(c.in);
    EXPECT_EQ(once, c.out);
    EXPECT_EQ(escapeControls(once), once);
  }
}

// Every byte value, and every C1 control in UTF-8: none comes out raw (no
// printable UTF-8 sequence is among them).
TEST(EscapeControls, NoControlByteSurvives) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (int b = 0x80; b < 0xA0; ++b) all += "\xc2" + std::string(1, static_cast<char>(b));
  for (unsigned char c : escapeControls(all)) {
    EXPECT_FALSE(c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) << int(c);
  }
}

TEST(QuoteName, QuotedAndEscaped) {
  EXPECT_EQ(quoteName("MLIST.TXT"), "\"MLIST.TXT\"");
  EXPECT_EQ(quoteName(" MLIST.TXT\t"), "\" MLIST.TXT\\x09\"");
  EXPECT_EQ(quoteName(""), "\"\"");
}

TEST(MessageLine, OneLineWhateverTheText) {
  EXPECT_EQ(messageLine("", "cannot open: \"A\": why"), "kel_lst: cannot open: \"A\": why\n");
  EXPECT_EQ(messageLine("warning: ", "two\nlines\r"), "kel_lst: warning: two\\x0Alines\\x0D\n");
}

}  // namespace
}  // namespace kel
