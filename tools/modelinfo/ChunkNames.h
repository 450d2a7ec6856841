// Names of the 3DS chunk IDs that files commonly hold, for people reading a
// chunk tree: the ones the loader reads and the usual neighbours it skips.
#pragma once

#include <cstdint>

// The name of ID ("MAIN", "EDITOR", "NAMED_OBJECT", ...), or nullptr for an
// ID this table does not know.
const char* ChunkName(uint16_t ID);

// True for the material map chunks (opacity, bump, reflection, ...) other
// than the texture map 0xA200, the only kind the loader enters.
bool IsOtherMapKind(uint16_t ID);
