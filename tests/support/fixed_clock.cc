/*
 * Works out how far the golden moment lies from the present and hands that offset to the faketime
 * library through environment settings, as a list or as quoted shell text.
 */
#include "support/fixed_clock.h"

#include <ctime>

namespace kel::testing {

std::vector<std::string> fixedClockEnv(int laterDays) {
  std::tm tm{};
  tm.tm_year = 1992 - 1900;
  tm.tm_mon = 11;
  // mktime carries days past the month's end: with laterDays 11, 32 December becomes 1 January
  // 1993.
  tm.tm_mday = 21 + laterDays;
  tm.tm_hour = 21;
  tm.tm_min = 5;
  tm.tm_isdst = -1;
  const long long offset = static_cast<long long>(std::mktime(&tm)) - std::time(nullptr);
  // The monotonic clock stays true: the status screen paces its redraws by it.
  return {std::string("LD_PRELOAD=") + KEL_LIBFAKETIME,
          (offset < 0 ? "FAKETIME=" : "FAKETIME=+") + std::to_string(offset),
          "FAKETIME_DONT_FAKE_MONOTONIC=1", "ASAN_OPTIONS=verify_asan_link_order=0"};
}

std::string fixedClockPrefix() {
  std::string prefix;
  for (const std::string& setting : fixedClockEnv()) {
    const size_t eq = setting.find('=');
    prefix += setting.substr(0, eq + 1) + "'" + setting.substr(eq + 1) + "' ";
  }
  return prefix;
}

}  // namespace kel::testing
