/*
 * Checks the stamp text made from a clock's local date and time, for all twelve months and for
 * hours on both sides of midnight and noon. FixedClock supplies the known moments; a clock that
 * moves to the next day between readings shows that date and time come from a single one.
 */
#include "documents/update_stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace kel {
namespace {

using testing::FixedClock;

struct Case {
  LocalDate date;
  LocalTime time;
  const char* stamp;
};

TEST(UpdateStamp, DateAndTwelveHourTime) {
  // Hours from 13 on lose 12, so 22:45 gives 10:45 PM; noon stays 12, but the hour after midnight
  // is 00, not 12. Hour and minute have two digits, the day has no padding.
  const Case cases[] = {
      {{1992, 1, 5}, {0, 7}, "Last Updated Jan 5, 1992 at 00:07 AM"},
      {{1992, 12, 21}, {21, 5}, "Last Updated Dec 21, 1992 at 09:05 PM"},
      {{1993, 2, 28}, {12, 0}, "Last Updated Feb 28, 1993 at 12:00 PM"},
      {{1993, 3, 1}, {13, 0}, "Last Updated Mar 1, 1993 at 01:00 PM"},
      {{1993, 4, 10}, {11, 59}, "Last Updated Apr 10, 1993 at 11:59 AM"},
      {{1994, 5, 9}, {1, 30}, "Last Updated May 9, 1994 at 01:30 AM"},
      {{1994, 6, 30}, {9, 9}, "Last Updated Jun 30, 1994 at 09:09 AM"},
      {{1995, 7, 4}, {10, 0}, "Last Updated Jul 4, 1995 at 10:00 AM"},
      {{1995, 8, 15}, {22, 45}, "Last Updated Aug 15, 1995 at 10:45 PM"},
      {{1996, 9, 2}, {23, 59}, "Last Updated Sep 2, 1996 at 11:59 PM"},
      {{1997, 10, 31}, {0, 0}, "Last Updated Oct 31, 1997 at 00:00 AM"},
      {{1998, 11, 11}, {14, 5}, "Last Updated Nov 11, 1998 at 02:05 PM"},
      {{2000, 1, 1}, {12, 59}, "Last Updated Jan 1, 2000 at 12:59 PM"},
      {{2026, 12, 22}, {1, 31}, "Last Updated Dec 22, 2026 at 01:31 AM"},
  };
  for (const Case& c : cases) {
    FixedClock clock(c.date, c.time);
    EXPECT_EQ(makeUpdateStamp(clock), c.stamp);
  }
  FixedClock oneDigitDay({1992, 1, 5}, {0, 7});
  EXPECT_EQ(makeUpdateStamp(oneDigitDay).size(), 36u);
  FixedClock twoDigitDay({1992, 12, 21}, {21, 5});
  EXPECT_EQ(makeUpdateStamp(twoDigitDay).size(), 37u);
}

// At midnight a second reading would tell the next day: the stamp must be
// one moment, whichever.
TEST(UpdateStamp, ReadsTheClockOnce) {
  struct MidnightClock : Clock {
    int reads = 0;
    LocalMoment now() override {
      // Taking the date from the first reading and the time from the second would give Dec 21 at
      // 00:00 AM, almost a day early.
      return ++reads == 1 ? LocalMoment{{1992, 12, 21}, {23, 59}}
                          : LocalMoment{{1992, 12, 22}, {0, 0}};
    }
  } clock;
  EXPECT_EQ(makeUpdateStamp(clock), "Last Updated Dec 21, 1992 at 11:59 PM");
  // The text alone would not reveal an extra reading whose result went unused.
  EXPECT_EQ(clock.reads, 1);
}

}  // namespace
}  // namespace kel
