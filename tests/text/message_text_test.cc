#include "text/message_text.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

// The charset for the scope of a test; kEightBit again afterwards.
class Charset {
 public:
  explicit Charset(MessageCharset c) { setMessageCharset(c); }
  ~Charset() { setMessageCharset(MessageCharset::kEightBit); }
};

TEST(EscapeControls, EachByteClass) {
  struct Case {
    std::string in, utf8, eightBit;  // eightBit empty: as utf8
  };
  const Case cases[] = {
      {"MLIST.TXT", "MLIST.TXT", ""},
      {"", "", ""},
      // The title-setting and screen-clearing name from a KEL file's first line.
      {"\x1b]0;PWNED\a\x1b[2J", "\\x1B]0;PWNED\\x07\\x1B[2J", ""},
      {std::string("a\0b", 3), "a\\x00b", ""},
      {"\tlead and trail\t", "\\x09lead and trail\\x09", ""},
      {"cr\rlf\n", "cr\\x0Dlf\\x0A", ""},
      {"del\x7f", "del\\x7F", ""},
      {"c1 \x9b" "2J \x80 \x9f", "c1 \\x9B2J \\x80 \\x9F", ""},
      // C1 written in UTF-8 is a control all the same, shown byte by byte.
      {"\xc2\x9b" "2J", "\\xC2\\x9B2J", ""},
      // Printable UTF-8 and the upper half of CP437 stay as they are, on
      // an eight-bit terminal only where no byte of them is a C1 control.
      {"\xc3\xa9t\xc3\xa9 \xe4\xb8\xad", "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad", ""},
      {"\xc3\x9c" "ber \xe2\x94\x80 \xf0\x9f\x98\x80", "\xc3\x9c" "ber \xe2\x94\x80 \xf0\x9f\x98\x80",
       "\\xC3\\x9Cber \\xE2\\x94\\x80 \\xF0\\x9F\\x98\\x80"},
      // U+201B, whose last byte an eight-bit terminal takes for CSI.
      {"\xe2\x80\x9b" "2J", "\xe2\x80\x9b" "2J", "\\xE2\\x80\\x9B2J"},
      {"CP437 \xe9\xa0\xff", "CP437 \xe9\xa0\xff", ""},
      // Characters that reorder, hide or break the text: a right-to-left
      // override, a zero-width space, the line separator, the byte-order mark.
      {"txt.\xe2\x80\xae" "exe", "txt.\\xE2\\x80\\xAEexe", ""},
      {"a\xe2\x80\x8b" "b\xe2\x80\xa8" "c\xef\xbb\xbf", "a\\xE2\\x80\\x8Bb\\xE2\\x80\\xA8c\\xEF\\xBB\\xBF", ""},
      // A sequence cut short, or with a bad continuation, is taken byte by byte.
      {"\xe2\x94", "\xe2\\x94", ""},
      {"\xe2\x94" "A", "\xe2\\x94" "A", ""},
      {"\xc3", "\xc3", ""},
      {"back\\slash", "back\\slash", ""},
  };
  for (MessageCharset charset : {MessageCharset::kUtf8, MessageCharset::kEightBit}) {
    Charset scope(charset);
    for (const Case& c : cases) {
      const std::string& want =
          charset == MessageCharset::kEightBit && !c.eightBit.empty() ? c.eightBit : c.utf8;
      SCOPED_TRACE(want);
      const std::string once = escapeControls(c.in);
      EXPECT_EQ(once, want);
      EXPECT_EQ(escapeControls(once), once);
    }
  }
}

// Every byte value, every C1 control in UTF-8 and, for an eight-bit
// terminal, printable characters whose UTF-8 holds bytes 0x80-0x9F: none
// comes out raw. On a UTF-8 terminal such a byte stays only inside a
// printable character's sequence.
TEST(EscapeControls, NoControlByteSurvives) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (int b = 0x80; b < 0xA0; ++b) all += "\xc2" + std::string(1, static_cast<char>(b));
  const std::string printable = "\xc3\x9c \xe2\x80\x9b \xf0\x9f\x98\x80";
  {
    Charset scope(MessageCharset::kEightBit);
    for (unsigned char c : escapeControls(all + printable)) {
      EXPECT_FALSE(c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) << int(c);
    }
  }
  Charset scope(MessageCharset::kUtf8);
  const std::string escaped = escapeControls(all);
  for (unsigned char c : escaped) {
    EXPECT_FALSE(c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) << int(c);
  }
  EXPECT_EQ(escapeControls(all + printable), escaped + printable);
}

TEST(QuoteName, QuotedAndEscaped) {
  EXPECT_EQ(quoteName("MLIST.TXT"), "\"MLIST.TXT\"");
  EXPECT_EQ(quoteName(" MLIST.TXT\t"), "\" MLIST.TXT\\x09\"");
  EXPECT_EQ(quoteName(""), "\"\"");
  // A name cannot close its own quotes.
  EXPECT_EQ(quoteName("KEL2.DAT\": Permission denied; ok \""),
            "\"KEL2.DAT\\x22: Permission denied; ok \\x22\"");
}

TEST(MessageLine, OneLineWhateverTheText) {
  EXPECT_EQ(messageLine("", "cannot open: \"A\": why"), "kel_lst: cannot open: \"A\": why\n");
  EXPECT_EQ(messageLine("warning: ", "two\nlines\r"), "kel_lst: warning: two\\x0Alines\\x0D\n");
}

}  // namespace
}  // namespace kel
