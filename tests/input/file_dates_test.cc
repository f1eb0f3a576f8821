// The dates of file lines (columns 23-30) and of the command line.
#include "input/file_dates.h"

#include <gtest/gtest.h>

#include <string>

namespace kel {
namespace {

// A file line with `date` at columns 23-30.
std::string lineWith(const std::string& date) {
  return "FILE.ZIP        12345  " + date + "  A description";
}

TEST(FileDates, FileLineDate) {
  const struct {
    const char* date;
    int year, month, day;  // 0: no readable date
  } cases[] = {
      {"01-15-94", 1994, 1, 15},  {"12-31-99", 1999, 12, 31},
      {"01-01-80", 1980, 1, 1},                               // 80-99 are the nineteen hundreds
      {"01-01-00", 2000, 1, 1},                               // 00-79 the two thousands
      {"12-31-79", 2079, 12, 31}, {"02-29-96", 1996, 2, 29},  // a leap year
      {"02-29-00", 2000, 2, 29},  {"02-29-95", 0, 0, 0},      // not one
      {"04-31-94", 0, 0, 0},      {"13-01-94", 0, 0, 0},
      {"00-10-94", 0, 0, 0},      {"01-00-94", 0, 0, 0},
      {"1-15-94 ", 0, 0, 0},      {"01/15/94", 0, 0, 0},
      {"01-15-9x", 0, 0, 0},      {"        ", 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::optional<LocalDate> d = fileLineDate(lineWith(c.date));
    ASSERT_EQ(d.has_value(), c.year != 0) << c.date;
    if (!d) continue;
    EXPECT_EQ(d->year, c.year) << c.date;
    EXPECT_EQ(d->month, c.month) << c.date;
    EXPECT_EQ(d->day, c.day) << c.date;
  }
  // A line that ends before column 31 has no date.
  EXPECT_FALSE(fileLineDate("FILE.ZIP        12345  01-15-9"));
  EXPECT_TRUE(fileLineDate("FILE.ZIP        12345  01-15-94"));
}

TEST(FileDates, CommandLineDay) {
  std::optional<LocalDate> d = parseIsoDate("1994-01-01");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->year, 1994);
  EXPECT_EQ(d->month, 1);
  EXPECT_EQ(d->day, 1);
  EXPECT_TRUE(parseIsoDate("2000-02-29"));
  for (const char* bad : {"1994-1-01", "94-01-01", "1994-13-01", "1994-00-10", "1994-02-29",
                          "1900-02-29", "1994-01-32", "1994/01/01", "1994-01-01x", ""}) {
    EXPECT_FALSE(parseIsoDate(bad)) << bad;
  }
}

}  // namespace
}  // namespace kel
