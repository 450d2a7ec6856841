// The README's example of drawing a model with the installed libraries:
// a window, the viewer's context and view, the model, a frame per pass.
#include <GL/gl.h>
#include <SDL.h>

#include <viewer3ds/UglContext.h>
#include <viewer3ds/Unit3DS.h>

int main() {
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Window* window = CreateWindowWithPixelFormat("corvane", 100, 100, 870, 612, 0);
  CreateContext(window);               // one context, current, fixed state
  T3DModel model;
  model.LoadFromFile("corvane.3ds");   // with its textures: needs the context
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  ResizeView(870, 612);                // viewport, projection, camera
  for (SDL_Event event; !(SDL_PollEvent(&event) && event.type == SDL_QUIT);) {
    ClearView();
    model.Draw();
    SwapView();
  }
  model.Clear();                       // texture names go while the context lives
  DestroyContext();
  SDL_DestroyWindow(window);
  SDL_Quit();
}
