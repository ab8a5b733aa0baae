#pragma once
// The stars a won level earns from its errors. The win records them and the
// finish screen shows them: one rule, so the two never disagree.
#include <cstdint>

// 3 without an error, 2 with one, 1 with more. Only a count of exactly 0 is
// a level without an error: a wrong move undone after a second chance has
// cleared the count leaves it below 0, and such a level is not error-free
// for its streak either.
inline int32_t gcStarsForErrors(int32_t errors) { return errors == 0 ? 3 : errors == 1 ? 2 : 1; }
