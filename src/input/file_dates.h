// The dates of the board's file lines and of the command line, read in one
// place for the new-files list, the web lists and --new-since.
#pragma once

#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace kel {

// The date a file line (a KEL record, or a work-file line made of one) holds
// as MM-DD-YY at columns 23-30: years 80-99 are 19xx, 00-79 are 20xx.
// Nothing when those columns hold no such date (a day that the month does
// not have included).
std::optional<LocalDate> fileLineDate(std::string_view line);

// A day written as YYYY-MM-DD (the command line's form); nothing for any
// other text or a day the calendar does not have.
std::optional<LocalDate> parseIsoDate(std::string_view text);

// The day `days` days before `day` (--new-since=7).
LocalDate daysBefore(const LocalDate& day, int days);

}  // namespace kel
