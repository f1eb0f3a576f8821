// Texts from the board's callers and operator holding control bytes: ESC,
// CSI, OSC, BEL, NUL and bytes 0x80-0xFF in file descriptions, category
// directory names and descriptions, and the BBS name. They reach the
// documents as the bytes they are, and the terminal only as glyphs: no byte
// of them may act on the terminal.
#include <gtest/gtest.h>

#include "faults/faults_support.h"
#include "screen/terminal_glyphs.h"
#include "text/cp437.h"
#include "terminal/pty_support.h"

namespace kel::faults {
namespace {

using namespace std::string_literals;

// Ten characters each, so the bulletin's 10-column field holds them whole.
const std::string kOsc = "\x1b]0;PWNED\x07"s;     // sets the window title
const std::string kCsi = "\x1b[7777X\x9b"s;       // erases characters; C1 CSI
const std::string kHigh = "\x80\xff\x9b\x90\xfe"s;  // C1 codes in Latin-1
const std::string kNul = "a\0b\0c"s;

const std::string kBbsName = "Evil " + kOsc + kHigh + " BBS";
const std::string kDirName = kOsc;
const std::string kDescription = "Desc " + kCsi + kHigh + "\x07\x01";
const std::string kFileDescription = "Upload " + kOsc + kCsi + kHigh;

std::string kelLine(const std::string& name, const std::string& size, const std::string& desc,
                    const std::string& code) {
  std::string line = name;
  line.resize(13, ' ');
  line += std::string(8 - size.size(), ' ') + size + "  01-15-94  " + desc;
  line.resize(77, ' ');
  return line + code + "\r\n";
}

void makeHostile(const Board& board) {
  board.setSetting(1, kBbsName);
  board.write("CATS.DAT", "\"" + kDirName + "\",\"EVL\",\"" + kDescription +
                              "\"\r\n\"UTIL\",\"UTL\",\"Disk and file utilities\"\r\n");
  board.write("KEL.DAT", kelLine("FILES.BBS", "4870", "Board file list (KEL2.DAT)", "UTL") +
                             kelLine("EVIL.ZIP", "666", kFileDescription, "EVL"));
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// The glyphs the terminal must show for CP437 bytes: their Unicode
// glyphs on a UTF-8 terminal, plain ASCII stand-ins on any other.
std::string glyphs(const std::string& bytes, bool unicode) {
  std::string out;
  for (unsigned char c : bytes)
    out += unicode ? test::utf8(cp437ToUnicode(c)) : std::string(1, screen::cp437ToAscii(c));
  return out;
}

TEST(Hostile, TextsReachTheDocumentsAsTheyAre) {
  Board board;
  makeHostile(board);
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  const std::string list = board.read("MLIST.TXT");
  const std::string bulletin = board.read("BULLET1.TXT");
  EXPECT_TRUE(contains(list, kBbsName + " ")) << "BBS name in the header box";
  EXPECT_TRUE(contains(bulletin, kBbsName + "   Master List of Files"));
  EXPECT_TRUE(contains(list, "\xba Category  " + kDescription)) << "description in the box";
  EXPECT_TRUE(contains(bulletin, "   " + kDirName + " - " + kDescription));
  const std::string fileLine = kelLine("EVIL.ZIP", "666", kFileDescription, "EVL");
  EXPECT_TRUE(contains(list, fileLine.substr(0, 77) + "  \r\n")) << "the file's line";
}

// A NUL is a byte like any other: nothing is cut at it.
TEST(Hostile, NulBytesReachTheDocuments) {
  Board board;
  const std::string name = "Nul " + kNul + " BBS";
  const std::string desc = "Upload " + kNul + " and more";
  board.setSetting(1, name);
  board.write("KEL.DAT", kelLine("NUL.ZIP", "1", desc, "UTL"));
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  const std::string list = board.read("MLIST.TXT");
  // A working copy of 14 characters is centred at column (74 - 14) / 2 = 30.
  EXPECT_TRUE(contains(list, "\xba" + std::string(29, ' ') + name + " ")) << "BBS name in the header box";
  EXPECT_TRUE(contains(board.read("BULLET1.TXT"), name + "   Master List of Files"));
  EXPECT_TRUE(contains(list, kelLine("NUL.ZIP", "1", desc, "UTL").substr(0, 77) + "  \r\n"))
      << "the file's line";
}

// A continuation name typed into a description reaches the messages: each
// control byte is shown as \xHH, on standard error and on the terminal
// after it is given back. U+201B ends in 0x9B, which a terminal that is not
// UTF-8 takes for CSI: there its bytes are escaped too.
TEST(Hostile, MessagesShowControlBytesEscaped) {
  const std::string name = "\x1b]0;PWNED\x07\x1b[2J\x9b" "2J\r\x7f \xe2\x80\x9b" "2J"s;
  auto warning = [](const std::string& quote) {
    return "kel_lst: warning: cannot open continuation file "
           "\"\\x1B]0;PWNED\\x07\\x1B[2J\\x9B2J\\x0D\\x7F " + quote + "2J\": No such file or directory; "
           "the chain ends there";
  };
  const std::string utf8Quote = "\xe2\x80\x9b", eightBitQuote = "\\xE2\\x80\\x9B";
  Board board;
  board.write("KEL.DAT", kelLine("FILES.BBS", "4870", "List (" + name + ")", "UTL"));
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const bool utf8 = std::string(locale) != "C";
    const std::string expected = warning(utf8 ? utf8Quote : eightBitQuote);
    Launch how;
    how.env = {std::string("LC_ALL=") + locale};
    Outcome o = board.run(how);
    ASSERT_TRUE(o.exited(0)) << o.describe();
    EXPECT_EQ(o.err, expected + "\n");

    test::PtyTerminal term;
    ASSERT_TRUE(term.start({board.program().string()}, {std::string("LC_ALL=") + locale},
                           board.dir().string()));
    ASSERT_EQ(term.waitExit(), 0);
    const std::string& raw = term.raw();
    EXPECT_TRUE(contains(raw, expected + "\r\n")) << raw;
    EXPECT_FALSE(contains(raw, "\x1b]0;PWNED"));
    EXPECT_FALSE(term.titleSet());
    if (utf8) {
      EXPECT_EQ(test::rawControlFault(raw), "");
    } else {
      EXPECT_FALSE(contains(raw, "\x9b"));
    }
  }
}

class TerminalGlyphs : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalGlyphs, TheTerminalGetsGlyphsOnly) {
  const std::string locale = GetParam();
  const bool unicode = locale != "C";
  Board board;
  makeHostile(board);
  // Held in the first category's sorter, which waits for a go-ahead: the
  // screen is brought up to date before an external program runs.
  const fs::path go = board.dir().parent_path() / "go";
  board.replaceHelper("sort.exe", waitForGoAhead(go) + "; exec " +
                                      (fs::path(KEL_HELPER_DIR) / "sort.exe").string());

  test::PtyTerminal term;
  ASSERT_TRUE(term.start({board.program().string()}, {"LC_ALL=" + locale}, board.dir().string()));
  const std::string row6 = glyphs(kDirName, unicode) + " - " + glyphs(kDescription, unicode);
  ASSERT_TRUE(term.waitForText(13, 5, "Sorting - " + glyphs(kDescription, unicode)))
      << term.text(13, 0, 80);
  EXPECT_EQ(term.text(6, 5, static_cast<int>(kDirName.size() + 3 + kDescription.size())), row6);
  writeFile(go, "");
  ASSERT_EQ(term.waitExit(), 0);

  const std::string& raw = term.raw();
  EXPECT_FALSE(contains(raw, "\x1b]0;PWNED")) << "an OSC reached the terminal";
  EXPECT_FALSE(term.titleSet());
  EXPECT_FALSE(contains(raw, "\x1b[7777X")) << "a CSI reached the terminal";
  EXPECT_FALSE(contains(raw, "\x07")) << "a BEL reached the terminal";
  EXPECT_FALSE(contains(raw, "\0"s)) << "a NUL reached the terminal";
  // Everything else is UTF-8 (ASCII without it), and no character of it is
  // a C1 control.
  for (size_t i = 0; i < raw.size();) {
    if (!unicode) {
      ASSERT_LT(static_cast<unsigned char>(raw[i]), 0x80) << "byte " << i;
    }
    unsigned char c = raw[i];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    ASSERT_NE(n, 0u) << "not UTF-8 at byte " << i;
    ASSERT_LE(i + n, raw.size());
    char32_t ch = n == 1 ? c : c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
      ASSERT_EQ(static_cast<unsigned char>(raw[i + k]) >> 6, 2) << "not UTF-8 at byte " << i;
      ch = ch << 6 | (raw[i + k] & 0x3f);
    }
    EXPECT_FALSE(ch >= 0x80 && ch <= 0x9f) << "C1 control U+" << std::hex << static_cast<int>(ch);
    i += n;
  }
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.canonicalEcho());
}

INSTANTIATE_TEST_SUITE_P(Hostile, TerminalGlyphs, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& info) {
                           return std::string(info.param) == "C" ? "Ascii" : "Utf8";
                         });

}  // namespace
}  // namespace kel::faults
