/*
 * Reads the system clock as local calendar fields and shifts tm's year (counted from 1900) and
 * month (from 0) to ordinary numbers.
 */
#include <ctime>

#include "platform/clock.h"

namespace kel {

namespace {
std::tm localNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

LocalDate SystemClock::today() {
  std::tm tm = localNow();
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LocalTime SystemClock::timeOfDay() {
  std::tm tm = localNow();
  return {tm.tm_hour, tm.tm_min};
}

}  // namespace kel
