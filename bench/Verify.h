// Checks that what the benchmark times gives the right result: the texture
// each reader makes from the benchmark's pictures holds exactly the expected
// pixels (read back from OpenGL), so that a faster reader can be shown to
// make the same textures.
#pragma once

#include <string>

namespace bench {

// One line per picture: "BMP ok", or what differs. Needs the current context.
std::string VerifyTextures(const std::string& Folder);

}  // namespace bench
