// A switch for GLU's mipmap builder in this benchmark, so that a texture
// reader's own work can be timed apart from the upload it ends with.
#pragma once

namespace bench {

// While false, gluBuild2DMipmaps does nothing and reports success; while true
// (the default) every call goes on to GLU's own.
extern bool BuildMipmaps;

}  // namespace bench
