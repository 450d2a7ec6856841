// Watches the sizes that operator new is asked for, so that tests can show a
// reader never allocates on the word of a header for bytes the file cannot
// hold. The test binary replaces the global operator new and delete.
#pragma once

#include <cstddef>

namespace allocationprobe {

// The largest single request since the last Reset().
size_t Largest();
void Reset();

}  // namespace allocationprobe
