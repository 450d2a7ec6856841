// inspect3ds makes no OpenGL context, so that it runs without a display.
// Plain OpenGL calls without a current context do nothing under Mesa's
// dispatch, but two entry points the texture library relies on would not be
// harmless: glGenTextures would leave its output untouched, and GLU's mipmap
// builder asks the missing context for its version string and dereferences the
// null it gets. Defined here, these take the place of the libraries' versions
// in this program only: names are handed out in order, and mipmaps are built
// nowhere.
#include <GL/gl.h>
#include <GL/glu.h>

extern "C" {

void glGenTextures(GLsizei n, GLuint* textures) {
  static GLuint next = 1;
  for (GLsizei i = 0; i < n; ++i) textures[i] = next++;
}

GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) { return 0; }

}  // extern "C"
