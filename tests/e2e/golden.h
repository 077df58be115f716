// Whole screens and outputs against the golden texts kept in tests/e2e/golden/.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace scribo::e2e {

// The environment variable that, set to 1, makes `matches_golden` write the output it is given as
// the new golden text instead of comparing.
inline constexpr const char* kUpdateGoldenVariable = "SCRIBO_UPDATE_GOLDEN";

// Compares `actual` byte for byte with the golden file tests/e2e/golden/`name`. On a difference
// the failure shows the lines that differ, golden against actual, with their line numbers. With
// SCRIBO_UPDATE_GOLDEN=1 the file is written from `actual` instead (never otherwise, and never
// when it is missing).
::testing::AssertionResult matches_golden(const std::string& name, const std::string& actual);

}  // namespace scribo::e2e
