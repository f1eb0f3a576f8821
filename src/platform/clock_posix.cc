/*
 * Splits one system clock reading into local date, time and UTC offset.
 */
#include <ctime>

#include "platform/clock.h"

namespace kel {

LocalMoment SystemClock::now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0; tm_gmtoff is in seconds, so 3600 gives 60.
  return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday},
          {tm.tm_hour, tm.tm_min, tm.tm_sec},
          static_cast<int>(tm.tm_gmtoff / 60)};
}

}  // namespace kel
