// The peers: lib3ds and Assimp loading the same files, for comparison only.
// Each is compiled in when its Debian package was found at configure time.
#pragma once

#include <string>

namespace bench {

bool HaveLib3ds();
bool HaveAssimp();
// Loads Path with the peer and frees it again; returns the vertices it found
// (0 when it could not load the file or is not built in).
long Lib3dsLoad(const std::string& Path);
long AssimpLoad(const std::string& Path);

}  // namespace bench
