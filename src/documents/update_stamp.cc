/*
 * Formats a date and a clock reading as the English text the documents carry. The clock overload
 * takes one reading and hands it on, so date and time belong to the same moment.
 */
#include "documents/update_stamp.h"

#include <cstdio>

namespace kel {

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string dateText(const LocalDate& date) {
  // The month indexes the name table directly, so it must lie from 1 to 12.
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%s %d, %d", kMonthNames[date.month - 1], date.day,
                        date.year);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string makeUpdateStamp(Clock& clock) { return makeUpdateStamp(clock.now()); }

std::string makeUpdateStamp(const LocalMoment& now) {
  const LocalDate& date = now.date;
  const LocalTime& time = now.time;

  // 21 becomes 09 PM; 12 stays 12 PM and 0 stays 00 AM.
  const int hour = time.hour > 12 ? time.hour - 12 : time.hour;
  const char* mark = time.hour < 12 ? "AM" : "PM";

  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "Last Updated %s at %02d:%02d %s",
                        dateText(date).c_str(), hour, time.minute, mark);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace kel
