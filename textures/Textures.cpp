// Placeholder until the readers land.
#include "Textures.h"

bool TextureFromFile(const std::string&, uint32_t&, bool) { return false; }
