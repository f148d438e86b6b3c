// The fixtures' folder for Fixture(), unless the test run names one itself.

#include <cstdlib>

namespace {

const bool FixturenGesetzt = setenv("MELVORAD_TESTDATA", MELVORAD_TESTDATEN, 0) == 0;

} // namespace
