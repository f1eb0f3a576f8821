// Golden-file checks for the document tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace kel::testing {

// Compares `actual` with tests/documents/golden/<name> byte for byte. With
// KEL_UPDATE_GOLDEN=1 in the environment the golden is rewritten instead
// (check the new file by eye before committing it).
::testing::AssertionResult matchesGolden(const std::string& name, const std::string& actual);

}  // namespace kel::testing
