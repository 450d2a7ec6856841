// The floating-point environment the geometry code relies on: every exception
// masked (so 0/0 gives NaN instead of a trap) and rounding to nearest.
#pragma once

void SetFloatingPointEnvironment();
