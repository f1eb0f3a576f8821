// The current local date and time, behind an interface so tests fix it.
#pragma once

namespace kel {

struct LocalDate {
  int year = 0;   // full year, e.g. 1992
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

struct LocalTime {
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 60
};

struct LocalMoment {
  LocalDate date;
  LocalTime time;
  int utcOffsetMinutes = 0;  // east of UTC positive, as ISO 8601 writes it
};

// The date and the time come from one reading: read apart, a run at
// midnight could take yesterday's date with today's time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalMoment now() = 0;
};

// The system's local clock.
class SystemClock : public Clock {
 public:
  LocalMoment now() override;
};

}  // namespace kel
