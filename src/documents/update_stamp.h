// The update stamp both documents carry: "Last Updated Dec 21, 1992 at
// 09:05 PM". Made once per run, at its start.
#pragma once

#include <string>

#include "platform/clock.h"

namespace kel {

// A date as the documents write it: "Dec 21, 1992", the day without a
// leading zero.
std::string dateText(const LocalDate& date);

// Reads the date first, then the time. The hour is written on the
// twelve-hour clock, with 00 for the first hour after midnight.
std::string makeUpdateStamp(Clock& clock);
// The same from a reading already made.
std::string makeUpdateStamp(const LocalMoment& now);

}  // namespace kel
