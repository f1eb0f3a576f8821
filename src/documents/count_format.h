// Counters of files and bytes, and their count texts: decimal digits with a
// comma between groups of three ("1,234,567", "-5").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kel {

// Both counters are 64-bit: a board of more than 2 GB is ordinary.
struct Tally {
  int64_t files = 0;
  int64_t bytes = 0;
};

// Room for the longest count text, "-9,223,372,036,854,775,808" (26
// characters), and its terminator.
inline constexpr size_t kCountTextCapacity = 27;

// A count text with its length, terminated. Made for every category line
// and status update: no allocation.
class CountText {
 public:
  CountText() { set(0); }
  explicit CountText(int64_t value) { set(value); }
  void set(int64_t value);
  std::string_view view() const { return {text_, length_}; }
  const char* c_str() const { return text_; }
  size_t size() const { return length_; }

 private:
  char text_[kCountTextCapacity];
  size_t length_ = 0;
};

}  // namespace kel
