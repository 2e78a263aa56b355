#pragma once

namespace rotu::testing {

// Whether the tests run under Wine rather than on Windows itself: a few Windows behaviours Wine
// does not reproduce are then checked no further (each place says which).
bool RunningUnderWine();

}  // namespace rotu::testing
