#include "documents/count_format.h"

#include <cstring>

namespace kel {

namespace {

// Fills the text backwards from the end of `buf`; returns where it starts.
char* formatBackwards(int64_t value, char* end) {
  // The magnitude in unsigned arithmetic, so that INT64_MIN has one too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  char* p = end;
  int inGroup = 0;
  do {
    if (inGroup == 3) {
      *--p = ',';
      inGroup = 0;
    }
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++inGroup;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return p;
}

}  // namespace

void CountText::set(int64_t value) {
  char buf[kCountTextCapacity];
  char* end = buf + sizeof buf;
  char* start = formatBackwards(value, end);
  length_ = static_cast<size_t>(end - start);
  std::memcpy(text_, start, length_);
  text_[length_] = '\0';
}

}  // namespace kel
