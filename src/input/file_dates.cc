/*
 * Turns fixed-width date text into calendar dates and steps back from a date by days. Both parsers
 * take digit pairs from fixed offsets, then have the calendar check refuse days such as 02-30, so
 * any date they return has a real month and day.
 */
#include "input/file_dates.h"

namespace kel {

namespace {

constexpr size_t kDateColumn = 23;

// Reads two characters without a bounds check, so callers make sure of the length first.
bool twoDigits(std::string_view s, size_t at, int* value) {
  if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  *value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

int daysIn(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool onTheCalendar(const LocalDate& d) {
  // The month is tested first because daysIn uses it as an index.
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysIn(d.month, d.year);
}

}  // namespace

std::optional<LocalDate> fileLineDate(std::string_view line) {
  if (line.size() < kDateColumn + 8) return std::nullopt;
  std::string_view date = line.substr(kDateColumn, 8);
  int month, day, year;
  if (date[2] != '-' || date[5] != '-' || !twoDigits(date, 0, &month) ||
      !twoDigits(date, 3, &day) || !twoDigits(date, 6, &year)) {
    return std::nullopt;
  }
  year += year >= 80 ? 1900 : 2000;
  LocalDate d{year, month, day};
  if (!onTheCalendar(d)) return std::nullopt;
  return d;
}

std::optional<LocalDate> parseIsoDate(std::string_view text) {
  int century, year, month, day;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !twoDigits(text, 0, &century) ||
      !twoDigits(text, 2, &year) || !twoDigits(text, 5, &month) || !twoDigits(text, 8, &day)) {
    return std::nullopt;
  }
  LocalDate d{century * 100 + year, month, day};
  if (!onTheCalendar(d)) return std::nullopt;
  return d;
}

LocalDate daysBefore(const LocalDate& day, int days) {
  LocalDate d = day;
  // Each turn lands on the last day of the month before: 3 March 2024 less 7 leaves 4 from 29
  // February, then gives 25 February.
  while (days >= d.day) {
    days -= d.day;
    if (--d.month == 0) {
      d.month = 12;
      --d.year;
    }
    d.day = daysIn(d.month, d.year);
  }
  d.day -= days;
  return d;
}

}  // namespace kel
