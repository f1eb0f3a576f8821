// The one read of the database: every record reaches each category of its
// area code as its hold_fil line, in database order, whether the lines stay
// in memory or go through the scratch file.
#include "listing/category_records.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kel {
namespace {

std::string kelLine(const std::string& name, const std::string& size, const std::string& code) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-13.13s%8.8s%-56.56s%s\r\n", name.c_str(), size.c_str(),
                "  01-27-94  a description", code.c_str());
  return buf;
}

// "%-80.80s" of the listing text and CR LF.
std::string holdLine(const std::string& kelLineWithoutEnd) {
  std::string text = kelLineWithoutEnd.substr(0, kelLineWithoutEnd.size() - 3).substr(0, 80);
  text.resize(80, ' ');
  return text + "\r\n";
}

class Routing : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  // Reads KEL.DAT (and its chain) for categories of `codes`; returns each
  // category's hold_fil.
  std::vector<std::string> route(CategoryRecords& records, const std::vector<std::string>& codes) {
    for (const std::string& code : codes) records.addCategory(code);
    Warnings warnings;
    KelReader kel(warnings);
    std::string err;
    EXPECT_TRUE(kel.open("KEL.DAT", &err)) << err;
    EXPECT_TRUE(records.read(kel, nullptr, &err)) << err;
    std::vector<std::string> held;
    for (size_t i = 0; i < codes.size(); ++i) {
      DosWriter hold;
      EXPECT_TRUE(hold.create("hold_fil", &err)) << err;
      size_t lines = 0;
      EXPECT_TRUE(records.writeLines(i, hold, [&](std::string_view) { ++lines; }, &err)) << err;
      EXPECT_TRUE(hold.close(&err)) << err;
      held.push_back(dir_.read("hold_fil"));
      EXPECT_EQ(lines * CategoryRecords::kLineSize, held.back().size());
    }
    return held;
  }

  testing::TempDir dir_;
  std::filesystem::path old_;
};

TEST_F(Routing, EachCategoryGetsItsRecordsInDatabaseOrderHeldOrSpilled) {
  // Categories interleaved in the database, across a continuation file, a
  // longer line (its piece carries the code), lines without a code, and
  // codes of no category.
  std::vector<std::string> lines;  // without line end
  std::string kel, kel2;
  for (int i = 0; i < 40; ++i) {
    static const char* const kCodes[] = {"A01", "B02", "A01", "a01", "ZZZ", "A01", "C\x1b" "3"};
    std::string line = kelLine("F" + std::to_string(i) + ".ZIP", std::to_string(i * 10 - 50),
                               kCodes[i % 7]);
    if (i == 0) line.replace(40, 10, "(KEL2.DAT)");
    if (i == 9) line.insert(70, "0123");  // 84 characters and a rest: two records
    line.erase(line.size() - 2);
    lines.push_back(line);
    (i < 25 ? kel : kel2) += line + "\r\n";
  }
  kel += "SHORT LINE\r\n";
  dir_.write("KEL.DAT", kel);
  dir_.write("KEL2.DAT", kel2);

  // What each category must get, and its tally.
  auto expected = [&](const std::string& code, Tally* tally) {
    std::string out;
    for (std::string line : lines) {
      if (line.size() > 84) line = line.substr(0, 84);  // the first piece
      if (line.size() < 80 || line.substr(77, 3) != code) continue;
      out += holdLine(line.substr(0, line.size() == 84 ? 84 : 80));
      tally->bytes += std::stoi(line.substr(13, 8));
      ++tally->files;
    }
    return out;
  };
  // Short codes, and one ending in the line end, match nothing; a repeated
  // code gives the same files again.
  const std::vector<std::string> codes = {"B02", "A01", "", "A0", "A0\n", "A01", "a01", "C\x1b" "3"};
  for (size_t held : {size_t{1}, size_t{2}, size_t{7}, CategoryRecords::kHeldLines}) {
    SCOPED_TRACE(held);
    CategoryRecords records(held);
    std::vector<std::string> got = route(records, codes);
    EXPECT_EQ(records.records(), 42);  // 40 lines, one in two pieces, the short one
    for (size_t i = 0; i < codes.size(); ++i) {
      SCOPED_TRACE(codes[i]);
      Tally want;
      EXPECT_EQ(got[i], expected(codes[i], &want));
      EXPECT_EQ(records.tally(i).files, want.files);
      EXPECT_EQ(records.tally(i).bytes, want.bytes);
    }
    EXPECT_FALSE(got[1].empty());
    EXPECT_TRUE(records.hasNegativeSize(1));  // A01 holds F0 (-50)
    EXPECT_FALSE(records.hasNegativeSize(7));  // C^[3 starts at F6 (10)
    EXPECT_EQ(records.orphanLines(), 6);  // ZZZ; the short line and pieces carry none
    EXPECT_EQ(records.orphanCodes(), "ZZZ (6)");
  }
  // Nothing is left in the directory but the inputs and hold_fil.
  EXPECT_EQ(testing::listDir("."), (std::vector<std::string>{"KEL.DAT", "KEL2.DAT", "hold_fil"}));
}

// Lines read back from the scratch file come through a window ahead in each
// spill: whatever the order categories are asked for in, and whether a
// category's part of a spill fits its window or not, each gets exactly its
// lines in database order.
TEST_F(Routing, ReadBackIsExactInAnyOrderThroughWindowsOfAnySize) {
  // Runs of one code of 1 to 9 lines, the codes by turns, so that a spill
  // holds parts of many categories, some longer than a window.
  static const char* const kCodes[] = {"A01", "B02", "C03", "B02", "D04", "A01"};
  std::vector<std::string> lines;  // with line end
  std::string kel;
  for (int i = 0, run = 0; i < 120; ++run) {
    for (int n = 0; n < 1 + run * 7 % 9 && i < 120; ++n, ++i) {
      const std::string name = "F" + std::to_string(i) + ".ZIP";
      lines.push_back(kelLine(name, std::to_string(i), kCodes[run % 6]));
      kel += lines.back();
    }
  }
  dir_.write("KEL.DAT", kel);
  // A category sharing a code, and one with no records.
  const std::vector<std::string> codes = {"A01", "B02", "C03", "D04", "B02", "E05"};
  struct Case {
    size_t held, readAhead;   // lines held; window bytes over all spills
    std::vector<size_t> ask;  // categories in the order asked for
  };
  const size_t all = 1 << 20;
  const std::vector<Case> cases = {
      {3, all, {0, 1, 2, 3, 4, 5}},  // every spill wholly in its window
      {3, 0, {0, 1, 2, 3, 4, 5}},    // windows of one line
      {10, 11 * 82 * 3, {0, 1, 2, 3, 4, 5}},  // 11 spills, 3 lines a window
      {10, 11 * 82 * 3, {5, 3, 4, 2, 0, 1, 3, 0}},  // backwards, and twice
      {7, all, {3, 1, 4, 0, 5, 2, 1}},
      {1, 0, {2, 0, 1, 4, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ask) + " held " + std::to_string(c.held) +
                 " window bytes " + std::to_string(c.readAhead));
    CategoryRecords records(c.held, c.readAhead);
    for (const std::string& code : codes) records.addCategory(code);
    Warnings warnings;
    KelReader reader(warnings);
    std::string err;
    ASSERT_TRUE(reader.open("KEL.DAT", &err)) << err;
    ASSERT_TRUE(records.read(reader, nullptr, &err)) << err;
    for (size_t category : c.ask) {
      SCOPED_TRACE(codes[category]);
      std::string want;
      for (const std::string& line : lines) {
        if (line.substr(77, 3) == codes[category]) want += holdLine(line.substr(0, 80));
      }
      DosWriter hold;
      ASSERT_TRUE(hold.create("hold_fil", &err)) << err;
      std::string seen;
      auto see = [&](std::string_view line) { seen += line; };
      ASSERT_TRUE(records.writeLines(category, hold, see, &err)) << err;
      ASSERT_TRUE(hold.close(&err)) << err;
      EXPECT_EQ(dir_.read("hold_fil"), want);
      EXPECT_EQ(seen, want);
    }
  }
}

TEST_F(Routing, CodesOfNoCategoryAreNamedFirstFewWithCounts) {
  struct Case {
    std::vector<std::string> codes;  // one KEL line each, in order
    int64_t lines;
    std::string named;
  };
  const std::vector<Case> cases = {
      {{"UTL", "   "}, 0, ""},  // three blanks are no code
      {{"ZZZ", "ZZZ", "UTL", "ZZZ"}, 3, "ZZZ (3)"},
      {{"Q1\x01", "Q2\x7f", "Q3\x9b", "Q4\xa0", "Q5 ", "Q1\x01"}, 6,
       "Q1\\x01 (2), Q2\\x7F (1), Q3\\x9B (1), Q4\xa0 (1), Q5  (1)"},
      {{"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "FFF", "GGG", "AAA"}, 9,
       "AAA (2), BBB (1), CCC (1), DDD (1), EEE (1) and 2 more codes"},
      {{"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"}, 6,
       "AAA (1), BBB (1), CCC (1), DDD (1), EEE (1) and 1 more code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::string kel;
    for (const std::string& code : c.codes) kel += kelLine("F.ZIP", "1", code);
    dir_.write("KEL.DAT", kel);
    CategoryRecords records;
    std::vector<std::string> held = route(records, {"UTL"});
    EXPECT_EQ(records.orphanLines(), c.lines);
    EXPECT_EQ(records.orphanCodes(), c.named);
  }
}

// Counting only (--check): the tallies of a full read, every code of no
// category with its count, and the records without a readable date of each
// category; nothing is written.
TEST_F(Routing, CountingOnlyKeepsEveryCodeAndCountsTheUndated) {
  std::string kel;
  for (const char* code : {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "FFF"}) {
    kel += kelLine("F.ZIP", "1", code);
  }
  std::string undated = kelLine("U.ZIP", "7", "UTL");
  undated.replace(23, 8, "01-32-94");  // no such day
  kel += kelLine("D.ZIP", "5", "UTL") + undated + kelLine("C.ZIP", "3", "COM");
  dir_.write("KEL.DAT", kel);
  CategoryRecords records;
  records.countOnly();
  for (const char* code : {"UTL", "COM", "UTL"}) records.addCategory(code);
  Warnings warnings;
  KelReader reader(warnings);
  std::string err;
  ASSERT_TRUE(reader.open("KEL.DAT", &err)) << err;
  ASSERT_TRUE(records.read(reader, nullptr, &err)) << err;
  EXPECT_EQ(records.tally(0).files, 2);
  EXPECT_EQ(records.tally(0).bytes, 12);
  EXPECT_EQ(records.tally(1).files, 1);
  EXPECT_EQ((std::vector<int64_t>{records.undated(0), records.undated(1), records.undated(2)}),
            (std::vector<int64_t>{1, 0, 1}));
  EXPECT_EQ(records.orphanCodes(), "AAA (1), BBB (1), CCC (1), DDD (1), EEE (1) and 2 more codes");
  EXPECT_EQ(
      records.everyOrphanCode(),
      (std::vector<std::pair<std::string, int64_t>>{
          {"AAA", 1}, {"BBB", 1}, {"CCC", 1}, {"DDD", 1}, {"EEE", 1}, {"FFF", 2}, {"GGG", 1}}));
  EXPECT_EQ(testing::listDir("."), std::vector<std::string>{"KEL.DAT"});
}

// A large database tells how far the read has come, by record number.
TEST_F(Routing, ProgressIsToldEveryFewRecords) {
  std::string kel;
  for (int32_t i = 0; i < 2 * CategoryRecords::kProgressRecords + 5; ++i) kel += "x\r\n";
  dir_.write("KEL.DAT", kel);
  CategoryRecords records;
  Warnings warnings;
  KelReader reader(warnings);
  std::string err;
  ASSERT_TRUE(reader.open("KEL.DAT", &err)) << err;
  std::vector<int32_t> told;
  ASSERT_TRUE(records.read(reader, [&](int32_t n) { told.push_back(n); }, &err)) << err;
  EXPECT_EQ(told, (std::vector<int32_t>{CategoryRecords::kProgressRecords,
                                        2 * CategoryRecords::kProgressRecords}));
  EXPECT_EQ(records.records(), 2 * CategoryRecords::kProgressRecords + 5);
}

// A KEL file that fails part way through ends the read with the whole
// message: the file's name and the system's reason.
TEST_F(Routing, ReadErrorOfTheKelFileIsTheWholeMessage) {
  // Reading a process's memory at offset 0 fails with EIO.
  std::filesystem::create_symlink("/proc/self/mem", "KEL.DAT");
  CategoryRecords records;
  records.addCategory("A01");
  Warnings warnings;
  KelReader reader(warnings);
  std::string err;
  ASSERT_TRUE(reader.open("KEL.DAT", &err)) << err;
  EXPECT_FALSE(records.read(reader, nullptr, &err));
  EXPECT_EQ(err, "cannot read: \"KEL.DAT\": " + std::string(std::strerror(EIO)));
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace kel
