// Loads a .3ds file with the installed model library and prints how many
// objects it holds. Messages go to standard error instead of boxes.
#include <cstdio>

#include <viewer3ds/MessageBox.h>
#include <viewer3ds/Unit3DS.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SetMessageBoxHandler(MessageBoxToStandardError);
  T3DModel model;
  if (!model.LoadFromFile(argv[1])) return 1;
  std::printf("objects %d\n", model.ObjectCount());
  return 0;
}
