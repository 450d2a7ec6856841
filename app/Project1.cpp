// Program entry of the viewer: the application object, the main
// window, the message loop. Without arguments no environment variable or
// file other than the model and its textures is read; with arguments the
// program is the explorer (explorer/).
#include "EndOnRequest.h"
#include "Explorer.h"
#include "FloatControl.h"
#include "Forms.h"
#include "Unit1.h"

namespace {

// The floating-point environment is set before any code of the system runs:
// this initializer has the highest priority that a program may use, so it
// runs before every other static initializer of the executable (the
// libraries' own start-up, SDL's and the C++ runtime's, is not ours) and
// long before main.
__attribute__((constructor(101))) void SetFloatingPointEnvironmentFirst() { SetFloatingPointEnvironment(); }

}  // namespace

int main(int argc, char** argv) {
  // Arguments open the explorer; without them the viewer is the fixed one.
  // Both end on signals and on a lost display the same way (EndOnRequest).
  // The explorer opens a model before its loop runs (seconds for a large
  // one): a signal then ends it at once.
  if (argc > 1) {
    EndAtOnceWhile(ExplorerIsOpening);
    return RunExplorer(argc, argv, EndOnRequest);
  }
  TApplication application;
  if (!Application->Initialize()) return 1;
  Application->CreateForm(Form1);
  if (Form1->Handle() == nullptr) return 1;
  Application->Run();
  return 0;
}
