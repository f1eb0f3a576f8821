/*
 * Loads settings from bytes held in memory and checks the stored lines, the values derived from
 * them, and the messages for files that cannot run. load() takes bytes through a descriptor, a
 * DosReader and loadSettings, and the tests then question the resulting Settings. Most inputs are
 * kAnswers with one change, joined by joinCrLf, so the order of kAnswers has to match
 * Settings::Line. Loading succeeds even for unusable contents; what is wrong with them is told
 * separately by settingsProblem and compressionLetterWarning.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_text.h"

namespace kel {
namespace {

// Loads `bytes` as kel_lst.cfg, from an anonymous file.
Settings load(const std::string& bytes) {
  // EXPECT is used throughout this helper because ASSERT needs a function that returns void.
  int fd = memfd_create("kel_lst.cfg", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Writing left the file offset at the end; without going back to the start the reader would find
  // nothing.
  EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
  DosReader in;
  // The reader takes over the descriptor, so nothing here closes it. That loadSettings closes the
  // reader is checked below.
  in.adopt(fd);
  Settings s;
  std::string err;
  EXPECT_TRUE(loadSettings(in, s, &err)) << err;
  EXPECT_FALSE(in.isOpen());
  return s;
}

std::vector<std::string> storedTexts(const Settings& s) {
  std::vector<std::string> out;
  // Covers all ten places, the spare one included, so comparing two results also shows a line that
  // landed in the wrong place.
  for (int i = 0; i < Settings::kPlaceCount; ++i) out.push_back(s.storedText(Settings::Line(i)));
  return out;
}

std::string joinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

const std::vector<std::string> kAnswers = {"Walnut Node BBS", "CATS.DAT", "KEL.DAT", "MLIST.TXT", "MLIST",
                                           "z",               "n",        "BLT1.TXT", "AD.TXT"};

TEST(Settings, DialogFileGivesStoredTextsAndWorkingCopies) {
  Settings s = load(joinCrLf(kAnswers));
  // A stored text ends in a single "\n", whether the file had CR LF, LF or, on its last line,
  // nothing.
  for (int i = 0; i < Settings::kSettingCount; ++i)
    EXPECT_EQ(s.storedText(Settings::Line(i)), kAnswers[i] + "\n") << i;
  EXPECT_EQ(s.storedText(Settings::kSpare), "");
  // The working copies of the BBS name, the list and the archive end in a blank where the line end
  // was, whereas fileName() gives the name without trailing blanks.
  EXPECT_EQ(s.bbsName(), "Walnut Node BBS ");
  EXPECT_EQ(s.fileName(Settings::kCategoryFilePath), "CATS.DAT");
  EXPECT_EQ(s.fileName(Settings::kKelFilePath), "KEL.DAT");
  EXPECT_EQ(s.directoryTextFilePath(), "MLIST.TXT ");
  EXPECT_EQ(s.compressedFilePath(), "MLIST ");
  EXPECT_EQ(s.fileName(Settings::kBulletinPath), "BLT1.TXT");
  EXPECT_EQ(s.fileName(Settings::kBbsAdPath), "AD.TXT");
  EXPECT_EQ(s.compressionLetter(), "z");
  EXPECT_FALSE(s.deleteRequested());
  EXPECT_TRUE(s.bbsAdUsed());
  // Asked a second time, to show that the calls in between did not disturb the value.
  EXPECT_EQ(s.fileName(Settings::kKelFilePath), "KEL.DAT");

  // The same file with LF line ends, with a tenth and an eleventh line, or
  // without the last line end loads the same.
  std::string lf;
  for (const std::string& a : kAnswers) lf += a + "\n";
  EXPECT_EQ(storedTexts(load(lf)), storedTexts(s));
  std::string noEnd = joinCrLf(kAnswers);
  // Takes off the final CR and LF.
  noEnd.resize(noEnd.size() - 2);
  EXPECT_EQ(storedTexts(load(noEnd)), storedTexts(s));
  Settings ten = load(joinCrLf(kAnswers) + "tenth\r\neleventh\r\n");
  // The tenth line goes to the spare place and the eleventh is dropped; neither moves the nine
  // settings.
  EXPECT_EQ(ten.storedText(Settings::kSpare), "tenth\n");
  EXPECT_EQ(ten.fileName(Settings::kBbsAdPath), "AD.TXT");
}

TEST(Settings, DerivedValuesOfSingleLines) {
  struct Case {
    Settings::Line line;
    std::string text;  // the line's text, without line end; "<missing>": file ends before
    std::string derived;  // its working copy, its letter, or the name of a file line
  };
  // An empty line and a missing one differ. An empty BBS name gives " " and an empty compression
  // type gives its line end "\n" as the letter, while a missing line gives "". "MLIST.TXT" with
  // two blanks comes back with three: its own two and the one for the line end.
  const std::vector<Case> cases = {
      {Settings::kBbsName, "Thirteen char", "Thirteen char "},
      {Settings::kBbsName, "", " "},  // only its line end: an empty value
      {Settings::kCategoryFilePath, "<missing>", ""},
      {Settings::kCategoryFilePath, "CATS.DAT  ", "CATS.DAT"},
      {Settings::kDirectoryTextFilePath, "<missing>", ""},
      {Settings::kDirectoryTextFilePath, "MLIST.TXT  ", "MLIST.TXT   "},
      {Settings::kCompressionType, "zip please", "z"},
      {Settings::kCompressionType, "Z", "Z"},
      {Settings::kCompressionType, "", "\n"},
      {Settings::kCompressionType, "<missing>", ""},
      {Settings::kBbsAdPath, "", ""},
      {Settings::kBbsAdPath, "A", "A"},
      {Settings::kBbsAdPath, "<missing>", ""},
  };
  // Three lines have accessors of their own; the others are read as file names.
  auto derived = [](const Settings& s, Settings::Line line) -> std::string {
    switch (line) {
      case Settings::kBbsName: return s.bbsName();
      case Settings::kDirectoryTextFilePath: return s.directoryTextFilePath();
      case Settings::kCompressionType: return s.compressionLetter();
      default: return s.fileName(line);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
    // Since Line counts from 0, this takes exactly the lines in front of the tested one. For
    // "<missing>" nothing is added, and the file ends there.
    std::vector<std::string> lines(kAnswers.begin(), kAnswers.begin() + c.line);
    std::string bytes = joinCrLf(lines);
    if (c.text != "<missing>") {
      lines.push_back(c.text);
      // A line follows the tested one, except after the ad, which is then the last line of the
      // file.
      bytes = joinCrLf(lines) + (c.line < Settings::kBbsAdPath ? "rest\r\n" : "");
    }
    Settings s = load(bytes);
    EXPECT_EQ(derived(s, c.line), c.derived);
    if (c.line == Settings::kBbsAdPath) {
      // The ad counts as used exactly when its line gives a name.
      EXPECT_EQ(s.bbsAdUsed(), !c.derived.empty());
    }
  }
  EXPECT_EQ(fileNameOf("CATS.DAT   "), "CATS.DAT");
  // Trailing blanks alone are cut; leading and inner ones belong to the name.
  EXPECT_EQ(fileNameOf(" A B  "), " A B");
  EXPECT_EQ(fileNameOf(""), "");

  struct Answer {
    std::string line;  // "<missing>": the file has six lines
    bool requested;
  };
  for (const Answer& a : {Answer{"yes", true}, Answer{"y", true}, Answer{"Y", false},
                          Answer{"n", false}, Answer{"", false}, Answer{"<missing>", false}}) {
    SCOPED_TRACE(a.line);
    std::vector<std::string> lines(kAnswers.begin(), kAnswers.begin() + 6);
    if (a.line != "<missing>") lines.push_back(a.line);
    Settings s = load(joinCrLf(lines));
    EXPECT_EQ(s.deleteRequested(), a.requested);
  }
}

TEST(Settings, ShortAndCutFiles) {
  // Three lines: the rest are empty, with empty working copies.
  Settings three = load("Board\r\nCATS.DAT\r\nKEL.DAT\r\n");
  // A short file is no loading error: the lines it has keep their places.
  EXPECT_EQ(three.fileName(Settings::kKelFilePath), "KEL.DAT");
  EXPECT_EQ(three.directoryTextFilePath(), "");
  EXPECT_EQ(three.storedText(Settings::kBulletinPath), "");
  EXPECT_EQ(three.compressionLetter(), "");
  EXPECT_FALSE(three.bbsAdUsed());

  // A Ctrl-Z cuts the third line and hides everything after it.
  Settings cut = load("Board\r\nCATS.DAT\r\nKEL.D\x1a" "AT\r\nMLIST.TXT\r\n");
  // The cut line still gets its "\n", and the places behind it are empty without one. In the input
  // the literal is split after \x1a, because the A of "AT" would otherwise be read as a further
  // hex digit.
  EXPECT_EQ(storedTexts(cut), (std::vector<std::string>{"Board\n", "CATS.DAT\n", "KEL.D\n", "", "", "", "", "",
                                                         "", ""}));
  EXPECT_TRUE(cut.textAfterCtrlZ());
  // The Ctrl-Z a DOS editor ends the file with hides nothing.
  EXPECT_FALSE(load(joinCrLf(kAnswers) + "\x1a").textAfterCtrlZ());
  // An empty file gives ten empty texts, with no "\n" in them.
  EXPECT_EQ(storedTexts(load("")), std::vector<std::string>(10));
}

// A line is one setting whatever its length: a long path must not push the
// later settings down a place.
TEST(Settings, LongLinesStayOneSetting) {
  for (size_t length : {78u, 79u, 80u, 158u, 300u}) {
    SCOPED_TRACE(length);
    std::vector<std::string> lines = kAnswers;
    // "/srv/bbs/" has 9 characters, so the path is exactly `length` long: for 78 there are 69
    // times k.
    lines[Settings::kKelFilePath] = "/srv/bbs/" + std::string(length - 9, 'k');
    Settings s = load(joinCrLf(lines));
    EXPECT_EQ(s.fileName(Settings::kKelFilePath), lines[Settings::kKelFilePath]);
    // If the long line had been split, its second part would stand here and the later settings
    // would each be one place off.
    EXPECT_EQ(s.directoryTextFilePath(), "MLIST.TXT ");
    EXPECT_EQ(s.fileName(Settings::kBbsAdPath), "AD.TXT");
    EXPECT_EQ(s.storedText(Settings::kSpare), "");
    // Also as the last line, without line end.
    lines.resize(3);
    // Three lines are left, so the long path is now the last, and cutting two bytes removes its
    // line end.
    std::string bytes = joinCrLf(lines);
    bytes.resize(bytes.size() - 2);
    EXPECT_EQ(load(bytes).fileName(Settings::kKelFilePath), lines[Settings::kKelFilePath]);
  }
}

TEST(Settings, MessagesNameTheLineAndTheSetting) {
  EXPECT_EQ(settingPlace(Settings::kCategoryFilePath), "kel_lst.cfg line 2 (Category File)");
  EXPECT_EQ(settingPlace(Settings::kBulletinPath), "kel_lst.cfg line 8 (bulletin)");
  EXPECT_EQ(settingPlace(Settings::kBbsAdPath), "kel_lst.cfg line 9 (BBS ad)");
}

// Every file that cannot run gives one message naming the line; the rest
// run. Each case is the dialog's file with one change.
TEST(Settings, ProblemsNameTheLine) {
  using namespace std::string_literals;
  struct Case {
    // Strings rather than char pointers, because several cases hold NUL bytes. Their literals need
    // the s suffix, as a plain literal would be cut at its first NUL.
    std::string name, bytes, problem;  // problem empty: the settings run
  };
  const std::string good = joinCrLf(kAnswers);
  auto without = [&](size_t keep) {
    return joinCrLf(std::vector<std::string>(kAnswers.begin(), kAnswers.begin() + keep));
  };
  // Replaces one line and leaves the others in place, so the line number in the message is that of
  // the change.
  auto with = [&](Settings::Line line, const std::string& value) {
    std::vector<std::string> lines = kAnswers;
    lines[line] = value;
    return joinCrLf(lines);
  };
  // The little-endian text starts with its byte order mark, which substr(2) takes off for the case
  // without one. The big-endian text gets its mark in the table.
  std::string utf16le = "\xff\xfe"s, utf16be;
  for (char c : good) {
    // The text is plain ASCII, so each character becomes a pair with a NUL: 'W' is 57 00 in
    // little-endian order and 00 57 in big-endian order.
    utf16le += std::string(1, c) + '\0';
    utf16be += '\0' + std::string(1, c);
  }
  const Case cases[] = {
      {"good", good, ""},
      {"no ad line", without(8), ""},
      {"empty ad", with(Settings::kBbsAdPath, ""), ""},
      {"empty BBS name", with(Settings::kBbsName, ""), ""},
      {"empty compression", with(Settings::kCompressionType, ""), ""},
      {"empty file", "", "kel_lst.cfg is empty: lines 1-8 (BBS name to bulletin) are missing"},
      {"a UTF-8 mark alone", "\xEF\xBB\xBF",
       "kel_lst.cfg is empty: lines 1-8 (BBS name to bulletin) are missing"},
      {"one line", without(1), "kel_lst.cfg has 1 line: lines 2-8 (Category File to bulletin) are missing"},
      {"three lines", without(3),
       "kel_lst.cfg has 3 lines: lines 4-8 (Directory Text File to bulletin) are missing"},
      {"seven lines", without(7), "kel_lst.cfg has 7 lines: line 8 (bulletin) is missing"},
      {"CR line ends", "Board\rCATS.DAT\rKEL.DAT\rMLIST.TXT\rMLIST\rz\rn\rBLT1.TXT\rAD.TXT\r",
       "kel_lst.cfg has 1 line: lines 2-8 (Category File to bulletin) are missing (are its lines "
       "ended by CR alone?)"},
      {"UTF-16LE", utf16le, "kel_lst.cfg is not DOS text (UTF-16?)"},
      {"UTF-16LE without mark", utf16le.substr(2), "kel_lst.cfg is not DOS text (UTF-16?)"},
      {"UTF-16BE", "\xfe\xff"s + utf16be, "kel_lst.cfg is not DOS text (UTF-16?)"},
      {"empty Category File", with(Settings::kCategoryFilePath, ""),
       "kel_lst.cfg line 2 (Category File): empty name"},
      {"blank KEL file", with(Settings::kKelFilePath, "   "), "kel_lst.cfg line 3 (KEL file): empty name"},
      {"empty list", with(Settings::kDirectoryTextFilePath, ""),
       "kel_lst.cfg line 4 (Directory Text File): empty name"},
      {"empty archive", with(Settings::kCompressedFilePath, ""),
       "kel_lst.cfg line 5 (compressed file): empty name"},
      {"empty bulletin", with(Settings::kBulletinPath, ""), "kel_lst.cfg line 8 (bulletin): empty name"},
      {"NUL in the list", with(Settings::kDirectoryTextFilePath, "mlist\0.txt"s),
       "kel_lst.cfg line 4 (Directory Text File): a NUL byte in the name \"mlist\\x00.txt\""},
      {"NUL ends the bulletin", with(Settings::kBulletinPath, "BLT1.TXT\0"s),
       "kel_lst.cfg line 8 (bulletin): a NUL byte in the name \"BLT1.TXT\\x00\""},
      {"NUL in the ad", with(Settings::kBbsAdPath, "\0AD.TXT"s),
       "kel_lst.cfg line 9 (BBS ad): a NUL byte in the name \"\\x00AD.TXT\""},
      {"NUL as the compression letter", with(Settings::kCompressionType, "\0"s),
       "kel_lst.cfg line 6 (compression type): a NUL byte in the answer \"\\x00\""},
      {"NUL after the delete answer", with(Settings::kDeleteTextFile, "y\0"s),
       "kel_lst.cfg line 7 (delete text file): a NUL byte in the answer \"y\\x00\""},
      // The BBS name is text for the documents, where a NUL is a byte like any other.
      {"NUL in the BBS name", with(Settings::kBbsName, "Nul a\0b BBS"s), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // load() itself expects loadSettings to succeed, so a bad file has to load first and be
    // reported here. The whole message is compared, including the escape \x00 that makes a NUL
    // visible.
    EXPECT_EQ(settingsProblem(load(c.bytes)), c.problem);
  }
}

// An editor's UTF-8 mark is not part of the BBS name.
TEST(Settings, ByteOrderMarkIsSkipped) {
  Settings s = load("\xef\xbb\xbf" + joinCrLf(kAnswers));
  // Were the mark kept, the first stored text would begin with three more bytes and the lists
  // would differ.
  EXPECT_EQ(storedTexts(s), storedTexts(load(joinCrLf(kAnswers))));
  EXPECT_EQ(settingsProblem(s), "");
}

// An archiver's letter in upper case selects none, as it always did, and is
// warned of; every other answer is left alone.
TEST(Settings, AnUpperCaseCompressionLetterIsWarnedOf) {
  // A pattern for the expected text; %c is replaced by hand below.
  const std::string warning = "kel_lst.cfg line 6 (compression type): \"%c\" selects no archiver; "
                              "the letters are z, a, l and p in lower case";
  struct Case {
    const char* answer;
    // The first character of the answer decides: "ZIP" is warned of as Z, while " Z" begins with a
    // blank and gives no warning. X is no archiver's letter in either case, so it passes too.
    char warned;  // the letter named, or 0 for no warning
  };
  for (const Case& c : {Case{"Z", 'Z'}, Case{"A", 'A'}, Case{"L", 'L'}, Case{"P", 'P'},
                        Case{"ZIP", 'Z'}, Case{"z", 0}, Case{"p", 0}, Case{"X", 0}, Case{"", 0},
                        Case{" Z", 0}}) {
    SCOPED_TRACE(c.answer);
    std::vector<std::string> lines = kAnswers;
    lines[Settings::kCompressionType] = c.answer;
    std::string expected;
    if (c.warned != 0) {
      expected = warning;
      // Puts one copy of the letter in place of the two characters "%c". Without a warning,
      // `expected` stays empty.
      expected.replace(expected.find("%c"), 2, 1, c.warned);
    }
    EXPECT_EQ(compressionLetterWarning(load(joinCrLf(lines))), expected);
  }
}

}  // namespace
}  // namespace kel
