/*
 * Tests three C-string helpers: a bounded substring copy, an overwrite at a column and a
 * first-match search. The copy and overlay cases come from tables, and each gets a fresh local
 * holder, so nothing written by one case reaches the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/text_helpers.h"

namespace kel {
namespace {

// Each row but the last also breaks a later rule, so the code returned shows which check comes
// first. Start 5, the length of "hello", passes the start check and yields -4 for the count.
TEST(CopySubstring, CodesAreCheckedInOrder) {
  struct Case {
    const char* what;
    int start, count, capacity;
    int want;
  } cases[] = {
      {"negative start wins over everything", -1, -1, 0, -1},
      {"capacity below 1", 0, -1, 0, -2},
      {"text shorter than start", 6, -1, 10, -3},
      {"negative count", 5, -1, 10, -4},
      {"count above capacity - 1", 0, 10, 10, -5},
  };
  for (const Case& c : cases) {
    // Prefilled to show that a refused call writes nothing, not even a terminator.
    char holder[16] = "untouched";
    EXPECT_EQ(copySubstring("hello", holder, c.start, c.count, c.capacity), c.want) << c.what;
    EXPECT_STREQ(holder, "untouched") << c.what;
  }
}

TEST(CopySubstring, CopiesAtMostCountAndStopsAtTheEnd) {
  struct Case {
    int start, count;
    const char* want;
  } cases[] = {
      {0, 3, "hel"}, {1, 10, "ello"}, {5, 3, ""}, {0, 0, ""}, {4, 1, "o"},
  };
  for (const Case& c : cases) {
    char holder[16];
    // Capacity 11 makes 10 the largest count accepted.
    int n = copySubstring("hello", holder, c.start, c.count, 11);
    EXPECT_STREQ(holder, c.want) << c.start << "," << c.count;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.want)));
  }
}

TEST(OverlayAt, FourPoints) {
  struct Case {
    const char* what;
    const char* holder;
    const char* text;
    int column, count;
    std::string want;
  } cases[] = {
      {"holder shorter than column: nothing written", "abc", "XY", 4, 2, "abc"},
      {"holder exactly column long: appends", "abc", "XY", 3, 2, "abcXY"},
      {"inside keeps the length", "abcdef", "XY", 1, 2, "aXYdef"},
      {"count limits the characters", "abcdef", "XYZ", 1, 2, "aXYdef"},
      {"text end limits the characters", "abcdef", "X", 1, 5, "aXcdef"},
      {"passing the terminator grows the text", "abcd", "XYZ", 2, 3, "abXYZ"},
  };
  // In the last row X and Y replace "cd", Z lands on the old terminator, and a new one must follow
  // at index 5.
  for (const Case& c : cases) {
    char holder[81];
    std::strcpy(holder, c.holder);
    overlayAt(c.text, holder, c.column, c.count, 81);
    EXPECT_EQ(std::string(holder), c.want) << c.what;
  }
}

TEST(OverlayAt, NeverHoldsMoreThan80) {
  char holder[81];
  std::string base(76, '=');
  std::strcpy(holder, base.c_str());
  // Only columns 75 to 79 are free before the terminator at 80, so five of the ten digits fit.
  overlayAt("0123456789", holder, 75, 10, 81);
  EXPECT_EQ(std::string(holder), base.substr(0, 75) + "01234");
  EXPECT_EQ(std::strlen(holder), 80u);
}

TEST(FindText, FirstOccurrenceOrMinusOne) {
  EXPECT_EQ(findText("(", "ab(cd(e"), 2);
  EXPECT_EQ(findText("(", "(x"), 0);
  EXPECT_EQ(findText("(", "none"), -1);
  EXPECT_EQ(findText("(", ""), -1);
}

}  // namespace
}  // namespace kel
