#pragma once
// The stars a won level earns from its errors. The win records them and the
// finish screen shows them: one rule, so the two never disagree.
#include <cstdint>

// 3 without an error, 2 with one, 1 with more. The level's count never falls
// below 0: an undo gives back only the errors it counted.
inline int32_t gcStarsForErrors(int32_t errors) { return errors == 0 ? 3 : errors == 1 ? 2 : 1; }
