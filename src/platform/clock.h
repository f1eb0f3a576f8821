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
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDate today() = 0;
  virtual LocalTime timeOfDay() = 0;
};

// The system's local clock.
class SystemClock : public Clock {
 public:
  LocalDate today() override;
  LocalTime timeOfDay() override;
};

// A clock that always tells the same moment.
class FixedClock : public Clock {
 public:
  FixedClock(LocalDate d, LocalTime t) : date_(d), time_(t) {}
  LocalDate today() override { return date_; }
  LocalTime timeOfDay() override { return time_; }

 private:
  LocalDate date_;
  LocalTime time_;
};

}  // namespace kel
