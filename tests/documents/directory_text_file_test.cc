#include "documents/directory_text_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "golden_support.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

using testing::matchesGolden;
using testing::readFile;
using testing::TempDir;

constexpr const char* kStamp37 = "Last Updated Dec 21, 1992 at 09:05 PM";
constexpr const char* kStamp36 = "Last Updated Jan 5, 1992 at 00:07 AM";

// Runs `body` on a Directory Text File written to a scratch file and
// returns the file's bytes.
std::string document(const TempDir& dir, const std::function<void(DirectoryTextFile&)>& body) {
  DosWriter out;
  std::string err;
  EXPECT_TRUE(out.create(dir.file("MLIST.TXT"), &err)) << err;
  DirectoryTextFile list(out, "MLIST.TXT");
  body(list);
  EXPECT_TRUE(out.close(&err)) << err;
  return readFile(dir.file("MLIST.TXT"));
}

// A sorted work file line: the KEL listing text (77 columns) in a field of
// 80, as the category pass writes it.
std::string newFilLine(const std::string& name, const std::string& size, const std::string& rest) {
  std::string line = name;
  line.resize(13, ' ');
  line += std::string(8 - size.size(), ' ') + size + "  " + rest;
  line.resize(80, ' ');
  return line + "\r\n";
}

// A working copy: `n` characters, the last one the blank that stands for
// the setting's line end.
std::string workingCopy(size_t n) {
  std::string name = "Walnut Node BBS of the Northern Hills, serving the valley since 1989 ...";
  while (name.size() < n - 1) name += '*';
  name.resize(n - 1);
  return name + ' ';
}

TEST(DirectoryTextFile, HeaderCentresNameAndStamp) {
  struct Case {
    size_t nameLength;
    const char* stamp;
    const char* golden;
  };
  // 8: column 33 (stamp of 37 at 18); 73 and 74: column 0, over the left
  // border; 75: too wide, left out (stamp of 36 at 19).
  const Case cases[] = {
      {8, kStamp37, "header_name8.txt"},
      {73, kStamp36, "header_name73.txt"},
      {74, kStamp37, "header_name74.txt"},
      {75, kStamp36, "header_name75.txt"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string name = c.nameLength == 8 ? "Walnuts " : workingCopy(c.nameLength);
    ASSERT_EQ(name.size(), c.nameLength);
    std::string bytes = document(dir, [&](DirectoryTextFile& list) {
      std::string err;
      EXPECT_TRUE(list.writeListHeader(name, c.stamp, &err)) << err;
    });
    EXPECT_TRUE(matchesGolden(c.golden, bytes));
  }
}

// The ad's lines become rows of exactly 80 characters with no line end
// between them; the line end before the next box ends the last row.
TEST(DirectoryTextFile, AdRowsThenTotalsOfAnEmptyBoard) {
  TempDir dir;
  std::string eighty = "   Call the Walnut Node BBS: 24 hours, 14400 baud, all files online";
  eighty.resize(79, '.');
  eighty += '|';
  std::string eightyOne = eighty.substr(0, 80) + "X";  // its 81st is lost
  std::string hundred = "   New uploads every night. ";
  while (hundred.size() < 100) hundred += static_cast<char>('0' + hundred.size() % 10);
  std::string ad = eighty + "\r\n" + eightyOne + "\r\n" + hundred + "\r\n" + "\r\n" +
                   "   Sysop: the Operator \xB0\xB1\xB2\r\n" + "a last line without a line end";
  std::string adPath = dir.write("AD.TXT", ad);

  std::string bytes = document(dir, [&](DirectoryTextFile& list) {
    std::string err;
    EXPECT_TRUE(list.writeListHeader("Walnuts ", kStamp37, &err)) << err;
    Warnings warnings;
    EXPECT_TRUE(list.copyBbsAd(adPath, warnings, &err)) << err;
    EXPECT_TRUE(warnings.empty());
    // The lines of 81 and 100 characters lose their 81st; the caller warns.
    EXPECT_EQ(list.bbsAdCut().lines, 2);
    EXPECT_EQ(list.bbsAdCut().firstLine, 2);
    EXPECT_TRUE(list.writeListTotals(Tally{}, &err)) << err;
  });
  EXPECT_TRUE(matchesGolden("ad_rows.txt", bytes));
  EXPECT_EQ(bbsAdCutWarning("AD.TXT", {2, 2}),
            "2 BBS ad lines wider than 80 columns lose their 81st character: the first is line 2 "
            "of \"AD.TXT\"");
  EXPECT_EQ(bbsAdCutWarning("AD.TXT", {1, 7}),
            "1 BBS ad line wider than 80 columns loses its 81st character: it is line 7 of "
            "\"AD.TXT\"");
  EXPECT_EQ(bbsAdCutWarning("AD.TXT", {}), "");
}

TEST(DirectoryTextFile, AdThatCannotBeOpenedIsLeftOut) {
  TempDir dir;
  std::string err;
  std::string bytes = document(dir, [&](DirectoryTextFile& list) {
    EXPECT_TRUE(list.writeListHeader("Walnuts ", kStamp37, &err)) << err;
    Warnings warnings;
    EXPECT_TRUE(list.copyBbsAd(dir.file("NOAD.TXT"), warnings, &err)) << err;
    EXPECT_TRUE(list.copyBbsAd(dir.file(""), warnings, &err)) << err;  // the directory itself
    EXPECT_EQ(warnings.texts(),
              (std::vector<std::string>{
                  "BBS ad left out: \"" + dir.file("NOAD.TXT") + "\": No such file or directory",
                  "BBS ad left out: \"" + dir.file("") + "\": Is a directory"}));
    EXPECT_TRUE(list.writeListTotals(Tally{}, &err)) << err;
  });
  EXPECT_TRUE(matchesGolden("no_category.txt", bytes));
}

// Long values in one box never show in the next: descriptions of 40, 64 and
// 70 characters, a file count of 14 characters and a byte count that runs
// past the right border, each followed by a short category.
TEST(DirectoryTextFile, CategorySectionsRestoreTheirBoxes) {
  TempDir dir;
  std::string files = newFilLine("ARC602.EXE", "81,920", "05-12-89  ARC file archiver, version 6.02") +
                      newFilLine("PKZ110.EXE", "162,816", "03-15-90  PKZIP 1.10 archiver") +
                      newFilLine("ZOO210.EXE", "54,272", "08-20-91  ZOO archiver");
  std::string oddFiles =
      // A line longer than 84 characters is read in two pieces; a piece of
      // fewer than four characters leaves an empty line; a last line
      // without a line end is dropped.
      newFilLine("TETRIS.ZIP", "45,056", "01-02-90  Falling blocks").substr(0, 80) +
      "0123456789ab\r\n" + "ab\r\n" + newFilLine("XENON.ZIP", "12,000", "02-02-91  Shooter") +
      "LAST.ZIP without a line end";
  std::string fixed = dir.write("new_fil.3", files);
  std::string odd = dir.write("new_fil.odd", oddFiles);
  std::string empty = dir.write("new_fil.0", "");

  std::string d40 = "Archivers and compression utilities 1234";
  std::string d64 = "Communications programs, terminal emulators and protocol drivers";
  std::string d70 = "Games of every kind: arcade, adventure, strategy, puzzles and word gam!";
  d70.resize(70);
  ASSERT_EQ(d40.size(), 40u);
  ASSERT_EQ(d64.size(), 64u);

  struct Section {
    std::string description;
    Tally tally;
    std::string newFil;
  };
  const Section sections[] = {
      {d40, {3, 123456789}, fixed},
      {"Short one", {3, 298}, fixed},
      {d64, {0, 0}, empty},
      {"Short two", {3, 123456}, fixed},
      {d70, {98765432109, 1234567890123456789}, odd},
      {"", {3, 5}, fixed},
      {"Over two gigabytes", {700, 3000000000}, empty},
  };
  Tally bbs;
  std::string bytes = document(dir, [&](DirectoryTextFile& list) {
    std::string err;
    for (const Section& s : sections) {
      EXPECT_TRUE(list.writeCategorySection(s.description, s.tally, s.newFil, &err)) << err;
      bbs.files += s.tally.files;
      bbs.bytes += s.tally.bytes;
    }
    EXPECT_TRUE(list.writeListTotals(bbs, &err)) << err;
  });
  EXPECT_TRUE(matchesGolden("categories.txt", bytes));
}

// No count text is cut: the widest ones run over the box's borders.
TEST(DirectoryTextFile, TotalsAtTheLimitsOfTheCounters) {
  const Tally tallies[] = {
      {2147483647, 2147483648},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()},
  };
  std::string bytes;
  for (const Tally& t : tallies) {
    TempDir dir;
    bytes += document(dir, [&](DirectoryTextFile& list) {
      std::string err;
      EXPECT_TRUE(list.writeListTotals(t, &err)) << err;
    });
  }
  EXPECT_TRUE(matchesGolden("totals_limits.txt", bytes));
}

TEST(DirectoryTextFile, ReportsAMissingWorkFileAndAFullDisk) {
  TempDir dir;
  std::string err;
  {
    DosWriter out;
    ASSERT_TRUE(out.create(dir.file("MLIST.TXT"), &err)) << err;
    DirectoryTextFile list(out, "MLIST.TXT");
    EXPECT_FALSE(list.writeCategorySection("Games", {0, 0}, dir.file("new_fil"), &err));
    EXPECT_EQ(err, "cannot read: \"" + dir.file("new_fil") + "\": No such file or directory");
  }
  {
    // Enough lines to pass the writer's buffer, so the failure shows now.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += newFilLine("FILE.ZIP", "1", "01-01-90  x");
    std::string newFil = dir.write("new_fil", many);
    DosWriter out;
    ASSERT_TRUE(out.create("/dev/full", &err)) << err;
    DirectoryTextFile list(out, "MLIST.TXT");
    err.clear();
    EXPECT_FALSE(list.writeCategorySection("Games", {2000, 2000}, newFil, &err));
    EXPECT_EQ(err, "cannot write: \"MLIST.TXT\": No space left on device");
    EXPECT_FALSE(list.writeListTotals({2000, 2000}, &err));
    EXPECT_EQ(err, "cannot write: \"MLIST.TXT\": No space left on device");
  }
  {
    // A readable ad on a full disk: an error, not an ad left out.
    DosWriter out;
    ASSERT_TRUE(out.create("/dev/full", &err)) << err;
    DirectoryTextFile list(out, "MLIST.TXT");
    Warnings warnings;
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "ad line\r\n";
    EXPECT_FALSE(list.copyBbsAd(dir.write("AD.TXT", many), warnings, &err));
    EXPECT_EQ(err, "cannot write: \"MLIST.TXT\": No space left on device");
    EXPECT_TRUE(warnings.empty());
  }
}

}  // namespace
}  // namespace kel
