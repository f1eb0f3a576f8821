// A work-file line taken apart for the web page and the JSON.
#include "listing/web_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::testing {
namespace {

TEST(WebFileOf, TheListLinesFields) {
  const struct {
    const char* what;
    std::string line;
    const char* name;
    int64_t size;
    std::optional<LocalDate> date;
    const char* description;  // as the line holds it; the writers trim it
  } cases[] = {
      {"a standard line",
       "ATTRIB38.ARC   901805  03-06-93  Change file attributes v3.9                 UTL\n",
       "ATTRIB38.ARC ", 901805, LocalDate{1993, 3, 6},
       "  Change file attributes v3.9                 "},
      {"a year from 00 to 79 is this century's",
       "NEW.ZIP            12  12-31-01  x                                           UTL\n",
       "NEW.ZIP      ", 12, LocalDate{2001, 12, 31}, "  x                                           "},
      // What stands in the date's columns is kept, in the description.
      {"no readable date",
       "OLD.ZIP            -7  02-30-93  day the month lacks                        UTL\n",
       "OLD.ZIP      ", -7, std::nullopt, "  02-30-93  day the month lacks                        "},
      {"a line cut short within the name", "SHORT\n", "SH", 0, std::nullopt, ""},
      {"a line cut short within the size", "FILE.TXT      12345\n", "FILE.TXT     ", 12345,
       std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WebFile f = webFileOf(c.line);
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.size, c.size);
    ASSERT_EQ(f.date.has_value(), c.date.has_value());
    if (c.date) {
      EXPECT_EQ(f.date->year, c.date->year);
      EXPECT_EQ(f.date->month, c.date->month);
      EXPECT_EQ(f.date->day, c.date->day);
    }
    EXPECT_EQ(f.description, c.description);
  }
}

}  // namespace
}  // namespace kel::testing
