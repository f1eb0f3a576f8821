#include "input/category_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

struct ParseCase {
  std::string line;  // as read, line end included
  CategoryLineKind kind;
  std::string dirName, areaCode, description;
};

TEST(CategoryFile, ParsesLinesByTheirCommasAndEnds) {
  const std::string line79 = "\"DIR\",\"X01\",\"" + std::string(65, 'd') + "\"";
  ASSERT_EQ(line79.size(), 79u);
  const std::vector<ParseCase> cases = {
      {"\"BEEHIVE\",\"02S\",\"Beehive collection\"\n", CategoryLineKind::Entry, "BEEHIVE", "02S",
       "Beehive collection"},
      // Two fields: first and last comma coincide.
      {"\"DIR\",\"ABC\"\n", CategoryLineKind::Entry, "DIR", "ABC", "ABC"},
      {"\"GAMES\",\"G01\",\"Games, arcade\"\n", CategoryLineKind::Entry, "GAMES", "G01", "arcade"},
      // A comma in the directory name moves every field.
      {"\"ABC,DE\",\"X01\",\"Desc\"\n", CategoryLineKind::Entry, "AB", "E\",", "Desc"},
      {"\"DIR\",\"AB\",\"Desc\"\n", CategoryLineKind::Entry, "DIR", "AB\"", "Desc"},
      {"\"DIR\",\"A\",\"Desc\"\n", CategoryLineKind::Entry, "DIR", "A\",", "Desc"},
      {"\"DIR\",\"X01\",\"extra\",\"more\",\"Desc\"\n", CategoryLineKind::Entry, "DIR", "X01", "Desc"},
      {"\"\",\"X01\",\"\"\n", CategoryLineKind::Entry, "", "X01", ""},
      // The quotes are never looked at.
      {"xDIRx,xX01x,xDescx\n", CategoryLineKind::Entry, "DIR", "X01", "Desc"},
      // A 79-character piece without line end loses its description's last
      // character.
      {line79, CategoryLineKind::Entry, "DIR", "X01", std::string(64, 'd')},
      {"\n", CategoryLineKind::Blank, "", "", ""},
      {"    \n", CategoryLineKind::Blank, "", "", ""},
      {std::string(79, ' '), CategoryLineKind::Blank, "", "", ""},
      {"no comma here\n", CategoryLineKind::Malformed, "", "", ""},
      {"\t\n", CategoryLineKind::Malformed, "", "", ""},
      {",\"X01\",\"Desc\"\n", CategoryLineKind::Malformed, "", "", ""},
      {"\",\"X01\",\"Desc\"\n", CategoryLineKind::Malformed, "", "", ""},
      // First comma as the last character of a piece without line end.
      {"\"" + std::string(77, 'n') + ",", CategoryLineKind::Malformed, "", "", ""},
      // Last comma among the last three characters.
      {"\"DIR\",\"X01\",\n", CategoryLineKind::Malformed, "", "", ""},
      {"\"DIR\",\"X01\",\"\n", CategoryLineKind::Malformed, "", "", ""},
      {"\"DIR\",\"X01\",\"\"\n", CategoryLineKind::Entry, "DIR", "X01", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    CategoryEntry entry;
    std::strcpy(entry.dirName, "untouched");
    ASSERT_EQ(parseCategoryLine(c.line.c_str(), static_cast<int>(c.line.size()), entry), c.kind);
    if (c.kind == CategoryLineKind::Entry) {
      EXPECT_EQ(entry.dirName, c.dirName);
      EXPECT_EQ(entry.areaCode, c.areaCode);
      EXPECT_EQ(entry.description, c.description);
    } else {
      EXPECT_STREQ(entry.dirName, "untouched");
    }
  }
}

TEST(CategoryFile, CommaPositions) {
  struct Case {
    std::string line;
    int first, last;
  };
  const std::vector<Case> cases = {
      {"", -1, -1}, {"abc\n", -1, -1}, {",", 0, 0}, {"a,b,c,\n", 1, 5}, {"\"D\",\"C\"\n", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int n = static_cast<int>(c.line.size());
    EXPECT_EQ(firstComma(c.line.c_str(), n), c.first);
    EXPECT_EQ(lastComma(c.line.c_str(), n), c.last);
  }
  // Only `length` characters count.
  EXPECT_EQ(firstComma("ab,c", 2), -1);
  EXPECT_EQ(lastComma("a,b,", 3), 1);
}

// Reads a whole Category File the way the run does: stop at the read that
// reaches the end, parse everything before it.
TEST(CategoryFile, ReadsPiecesOf79AndNeverTheLastLineWithoutLineEnd) {
  testing::TempDir files;
  const std::string longLine = "\"DIR\",\"L01\",\"" + std::string(65, 'x') + "\"";  // 79
  const std::string path = files.write(
      "CATS.DAT", "\"ONE\",\"001\",\"First\"\r\n" + longLine + "\r\n" +
                      "\"TWO\",\"002\",\"" + std::string(70, 'y') + "\"\r\n" +
                      "\r\n\"LAST\",\"003\",\"No line end\"");
  DosReader in;
  std::string err;
  ASSERT_TRUE(in.open(path, &err)) << err;

  std::vector<std::string> seen;
  CategoryLine line;
  while (readCategoryLine(in, line)) {
    CategoryEntry entry;
    switch (parseCategoryLine(line, entry)) {
      case CategoryLineKind::Entry: seen.push_back(std::string("E:") + entry.areaCode + ":" + entry.description); break;
      case CategoryLineKind::Blank: seen.push_back("B"); break;
      case CategoryLineKind::Malformed: seen.push_back("M:" + std::string(line.text, line.length)); break;
    }
  }
  const std::vector<std::string> expected = {
      "E:001:First",
      "E:L01:" + std::string(64, 'x'),
      "B",  // the rest of the 79-character line: its line end alone
      // A line split after 79 characters: the rest has no comma.
      "E:002:" + std::string(64, 'y'),
      "M:" + std::string(4, 'y') + "\"\n",
      "B",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(in.error().empty());
}

// A comma inside the description makes the last comma fall inside it: only
// what follows is listed, and --check names the line.
TEST(CategoryFile, DescriptionCutAtAComma) {
  const struct {
    const char* line;
    bool cut;
  } cases[] = {
      {"\"UTIL\",\"UTL\",\"Disk and file utilities\"\n", false},
      {"\"GAMES\",\"GAM\",\"Games, arcade and adventure\"\n", true},
      {"\"GAMES\",\"GAM\",\"One, two, three\"\n", true},
      {"\"DIR\",\"COD\",\"\"\n", false},
      {"\"DIR\",\"COD\",\"Games, \"arcade\"\"\n", true},
      // The further fields of a line are left out: its description is whole.
      {"\"DIR\",\"COD\",\"extra\",\"Description\"\n", false},
      {"\"DIR\",\"COD\",\"one, two\",\"Description\"\n", false},
      // A comma in the directory name shifts the fields, not the description.
      {"\"A,B\",\"COD\",\"Description\"\n", false},
      {"no comma at all\n", false},
      {"\"ONE\",\"COD\"\n", false},  // a single comma
  };
  for (const auto& c : cases) {
    EXPECT_EQ(descriptionCutAtComma(c.line, static_cast<int>(std::strlen(c.line))), c.cut)
        << c.line;
  }
}

// The read whole: its categories with their lines, and its warnings split
// where a run tells the database's: after the lines before the first
// category, or, in a file without one, before what is told of the whole file.
TEST(CategoryFile, ReadWholeSplitsTheWarningsAtTheFirstCategory) {
  testing::TempDir dir;
  std::string many;
  for (int i = 0; i < 22; ++i) many += "bad\r\n";
  struct Case {
    std::string bytes;
    std::vector<int> entryLines;
    size_t leading, rest;  // warnings of each part
    int64_t skipped;
    int unterminated;
    size_t cuts = 0;  // of the rest, the one warning of descriptions cut at a comma
  };
  const std::vector<Case> cases = {
      {"bad\r\n\"A\",\"AAA\",\"a, b\"\r\n\r\nbad\r\n\"B\",\"BBB\",\"b\"\r\nlast",
       {2, 5},
       1,
       3,
       2,
       6,
       1},
      // No category: every line's warning leads; the 21st line on, and the
      // last line without its end, are told after the database's.
      {many + "last", {}, 20, 2, 22, 23},
      {"\"A\",\"AAA\",\"a\"\r\n" + many, {1}, 0, 21, 22, 0},
  };
  for (const Case& c : cases) {
    CategoryFileRead read;
    ASSERT_TRUE(readCategoryFile(dir.write("CATS.DAT", c.bytes), &read));
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.entryLines, c.entryLines);
    EXPECT_EQ(read.leadingWarnings.size(), c.leading) << c.bytes;
    EXPECT_EQ(read.warnings.size(), c.rest) << c.bytes;
    EXPECT_EQ(read.warnings.count(WarningKind::kCategoryFile), c.rest - c.cuts);
    EXPECT_EQ(read.warnings.count(WarningKind::kCut), c.cuts);
    EXPECT_EQ(read.skippedCount, c.skipped);
    EXPECT_EQ(read.unterminatedLine, c.unterminated);
  }
  CategoryFileRead first;
  ASSERT_TRUE(readCategoryFile(dir.write("CATS.DAT", cases[0].bytes), &first));
  EXPECT_EQ(first.entryCut, (std::vector<bool>{true, false}));
  EXPECT_EQ(first.leadingWarnings[0].text, "Category File line skipped: \"" + dir.file("CATS.DAT") +
                                               "\": line 1 has no fields where they belong");
  // The cuts at a comma, one warning for the file, last: the count and the
  // first line.
  EXPECT_EQ(first.warnings[2].text, "1 Category File description cut at a comma: it is line 2 of \"" +
                                        dir.file("CATS.DAT") + "\", listed as \"b\"");
  CategoryFileRead two;
  ASSERT_TRUE(readCategoryFile(
      dir.write("CATS.DAT", "\"A\",\"AAA\",\"a\"\r\n\"B\",\"BBB\",\"x, y\"\r\n\"C\",\"CCC\",\"z, w\"\r\n"),
      &two));
  ASSERT_EQ(two.warnings.size(), 1u);
  EXPECT_EQ(two.warnings[0].text, "2 Category File descriptions cut at a comma: the first is line 2 "
                                  "of \"" + dir.file("CATS.DAT") + "\", listed as \"y\"");
  CategoryFileRead none;
  ASSERT_TRUE(readCategoryFile(dir.file("NONE.DAT"), &none));
  EXPECT_EQ(none.error.rfind("cannot open: ", 0), 0u) << none.error;
}

}  // namespace
}  // namespace kel
