// Controls of the stand-in for the OpenGL context unit (FakeUglContext.cpp).
#pragma once

struct SDL_Window;

namespace fakegl {
// CreateContext fails (returns false) while this is set.
extern bool FailCreateContext;
// The window the last CreateContext was given, and whether it was already on
// screen then.
extern SDL_Window* ContextWindow;
extern bool WindowWasShownAtCreateContext;
// No context, CreateContext succeeds, empty call log.
void Reset();
}  // namespace fakegl
