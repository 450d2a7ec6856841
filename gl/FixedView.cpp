// The fixed OpenGL state and view, apart from the window's context: these
// need only OpenGL and GLU, so a program drawing into a context of its own
// (render3ds, offscreen) links them without SDL.
#include <GL/gl.h>
#include <GL/glu.h>

#include "UglContext.h"

void InitGL() {
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void ResizeView(int32_t Width, int32_t Height) {
  glViewport(0, 0, Width, Height);
  float aspect = 1.0f;
  if (Width > 0 && Height > 0) aspect = static_cast<float>(static_cast<double>(Width) / Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, aspect, 1.0, 300.0);
  SetCamera();
}

void SetCamera() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 20, 120, 0, 30, 0, 0, 1, 0);
}

void ClearView() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
