/*
 * Checks the decimal text of 64-bit counts, with a comma between groups of three digits. A table
 * drives the main test, where c_str(), view() and size() must agree on each value; the other tests
 * cover the longest text and a holder that is used again.
 */
#include "documents/count_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace kel {
namespace {

struct Case {
  int64_t value;
  const char* text;
};

const Case kCases[] = {
    {0, "0"},
    {7, "7"},
    {100, "100"},
    {999, "999"},
    {1000, "1,000"},
    {100000, "100,000"},
    {123456, "123,456"},
    {999999, "999,999"},
    {1000000, "1,000,000"},
    {1234567, "1,234,567"},
    {2147483647, "2,147,483,647"},
    {2147483648, "2,147,483,648"},
    {10000000000, "10,000,000,000"},
    {-5, "-5"},
    {-123, "-123"},
    {-1000, "-1,000"},
    {-123456, "-123,456"},
    {-2147483648LL, "-2,147,483,648"},
    {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
    {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
};

TEST(CountText, GroupsDigitsByThreeWithSignBeforeTheFirstGroup) {
  for (const Case& c : kCases) {
    CountText t(c.value);
    EXPECT_STREQ(t.c_str(), c.text) << c.value;
    EXPECT_EQ(t.view(), c.text) << c.value;
    EXPECT_EQ(std::strlen(t.c_str()), t.size()) << c.value;
  }
}

TEST(CountText, SmallestValueFillsTheWholeHolder) {
  // The holder has room for exactly the longest text and its terminator.
  EXPECT_EQ(CountText(std::numeric_limits<int64_t>::min()).size(), kCountTextCapacity - 1);
}

TEST(CountText, CanBeRemadeShorter) {
  CountText t(123456789);
  // The first text, "123,456,789", is longer than the second, so characters left over from it
  // would show here.
  t.set(42);
  EXPECT_EQ(t.view(), "42");
  EXPECT_STREQ(t.c_str(), "42");
  EXPECT_EQ(CountText().view(), "0");
}

}  // namespace
}  // namespace kel
