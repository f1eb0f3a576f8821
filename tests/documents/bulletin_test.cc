/*
 * Writes small bulletins through a DosWriter into a scratch directory and compares the resulting
 * bytes with golden files. Each one is built in document order: header, category lines if there
 * are any, then totals. The writer is closed before the file is read back, because buffered output
 * may not have reached the disk until then. The last test sends lines to a full device to see the
 * write error come back.
 */
#include "documents/bulletin.h"

#include <gtest/gtest.h>

#include <string>

#include "golden_support.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

using testing::matchesGolden;
using testing::readFile;
using testing::TempDir;

TEST(Bulletin, HeadingCategoryLinesAndTotals) {
  TempDir dir;
  std::string err;
  DosWriter out;
  ASSERT_TRUE(out.create(dir.file("BLT1.TXT"), &err)) << err;
  EXPECT_TRUE(writeBulletinHeader(out, "BLT1.TXT", "Walnuts ", "Last Updated Dec 21, 1992 at 09:05 PM", &err));
  // Counts arrive as finished text, commas included, so these rows test placing and widening, not
  // number formatting.
  struct Line {
    const char* dirName;
    const char* description;
    const char* files;
    const char* bytes;
  };
  const Line lines[] = {
      {"BEEHIVE", "Beehive collection", "3", "123,456"},
      // Cut after 10 and 33 characters.
      {"BEEHIVE\\BASIC", "Basic Beehive files, old and new, from everywhere", "12", "4,096"},
      {"EMPTY", "", "0", "0"},
      {"FULL", "Counts that fill their fields", "2,147,483,647", "2,147,483,647"},
      {"OVER2GB", "Above the old 32-bit limit", "700", "2,147,483,648"},
      // Wider than 13 columns: the fields widen, no digit is lost.
      {"TENGB", "Ten gigabytes and more", "1,234", "12,345,678,901"},
      {"NEGATIVE", "Sizes below zero", "-1,000,000,000", "-5"},
  };
  for (const Line& l : lines) {
    EXPECT_TRUE(writeBulletinLine(out, "BLT1.TXT", l.dirName, l.description, l.files, l.bytes, &err)) << err;
  }
  // The totals are passed in, not summed from the lines above. 12884901888 is three times 2^32, so
  // a total cut to 32 bits would show as 0.
  EXPECT_TRUE(writeBulletinTotals(out, "BLT1.TXT", {3651, 12884901888}, &err)) << err;
  ASSERT_TRUE(out.close(&err)) << err;
  EXPECT_TRUE(matchesGolden("bulletin.txt", readFile(dir.file("BLT1.TXT"))));
}

// A working copy of more than 57 characters cuts the title at column 78;
// with no category the totals line follows the empty line directly.
TEST(Bulletin, LongNameAndNoCategory) {
  TempDir dir;
  std::string err;
  DosWriter out;
  ASSERT_TRUE(out.create(dir.file("BLT1.TXT"), &err)) << err;
  std::string name = "The Walnut Node Bulletin Board System of the Northern Hills ";
  ASSERT_EQ(name.size(), 60u);
  EXPECT_TRUE(writeBulletinHeader(out, "BLT1.TXT", name, "Last Updated Jan 5, 1992 at 00:07 AM", &err));
  EXPECT_TRUE(writeBulletinTotals(out, "BLT1.TXT", {0, 0}, &err)) << err;
  ASSERT_TRUE(out.close(&err)) << err;
  EXPECT_TRUE(matchesGolden("bulletin_no_category.txt", readFile(dir.file("BLT1.TXT"))));
}

TEST(Bulletin, ReportsAFullDisk) {
  std::string err;
  DosWriter out;
  // Opening /dev/full succeeds; only writes to it fail, so the error can't show before the buffer
  // is flushed.
  ASSERT_TRUE(out.create("/dev/full", &err)) << err;
  bool ok = true;
  // Enough lines to pass the writer's buffer.
  for (int i = 0; i < 2000 && ok; ++i) {
    ok = writeBulletinLine(out, "BLT1.TXT", "DIR", "Files", "1", "1", &err);
  }
  EXPECT_FALSE(ok);
  // The message carries the name passed with each line, not the path that was opened.
  EXPECT_EQ(err, "cannot write: \"BLT1.TXT\": No space left on device");
}

}  // namespace
}  // namespace kel
