// The new-files list's title, from the day the command line gives.
#include "listing/new_files_list.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(NewFilesDates, Title) {
  std::optional<LocalDate> d = parseIsoDate("1994-01-01");
  ASSERT_TRUE(d);
  EXPECT_EQ(newFilesTitle(*d), "New Files since Jan 1, 1994");
  EXPECT_EQ(newFilesTitle(*parseIsoDate("2000-02-29")), "New Files since Feb 29, 2000");
  EXPECT_EQ(newFilesTitle(*parseIsoDate("1992-12-21")), "New Files since Dec 21, 1992");
}

}  // namespace
}  // namespace kel
