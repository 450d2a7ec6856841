// The browser build converts and never draws: the model library's drawing
// and texture upload are linked, but nothing calls them while a texture sink
// takes the pictures. These empty entry points stand in for OpenGL and GLU
// so that no WebGL context is ever asked for.
#include <GL/gl.h>
#include <GL/glu.h>

extern "C" {

void glBegin(GLenum) {}
void glEnd() {}
void glBindTexture(GLenum, GLuint) {}
void glBlendFunc(GLenum, GLenum) {}
void glColor3f(GLfloat, GLfloat, GLfloat) {}
void glColor3ub(GLubyte, GLubyte, GLubyte) {}
void glColor4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glCullFace(GLenum) {}
void glDeleteTextures(GLsizei, const GLuint*) {}
void glDepthMask(GLboolean) {}
void glDisable(GLenum) {}
void glEnable(GLenum) {}
void glDisableClientState(GLenum) {}
void glEnableClientState(GLenum) {}
void glDrawElements(GLenum, GLsizei, GLenum, const GLvoid*) {}
void glGenTextures(GLsizei Count, GLuint* Names) {
  for (GLsizei i = 0; i < Count; ++i) Names[i] = 0;
}
// No context: callers take a null version for "nothing to draw on".
const GLubyte* glGetString(GLenum) { return nullptr; }
void glLightModeli(GLenum, GLint) {}
void glMultMatrixf(const GLfloat*) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glLoadIdentity() {}
void glMaterialf(GLenum, GLenum, GLfloat) {}
void glMaterialfv(GLenum, GLenum, const GLfloat*) {}
void glMatrixMode(GLenum) {}
void glNormal3f(GLfloat, GLfloat, GLfloat) {}
void glNormalPointer(GLenum, GLsizei, const GLvoid*) {}
void glPixelStorei(GLenum, GLint) {}
void glPopMatrix() {}
void glPushMatrix() {}
void glPopName() {}
void glPushName(GLuint) {}
void glRotatef(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glScalef(GLfloat, GLfloat, GLfloat) {}
void glTranslatef(GLfloat, GLfloat, GLfloat) {}
void glTexCoord2f(GLfloat, GLfloat) {}
void glTexCoordPointer(GLint, GLenum, GLsizei, const GLvoid*) {}
void glTexEnvi(GLenum, GLenum, GLint) {}
void glTexGenf(GLenum, GLenum, GLfloat) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}
void glVertexPointer(GLint, GLenum, GLsizei, const GLvoid*) {}
GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) { return 0; }
void gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble) {}
void gluLookAt(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}

}  // extern "C"
