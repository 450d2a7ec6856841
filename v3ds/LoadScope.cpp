// Installing and removing one load's seams on its thread.
#include "LoadScope.h"

namespace v3ds {

TLoadScope::TLoadScope(TFileSystem& Files, TMessageBoxHandler Messages)
    : Handler(std::move(Messages)),
      PreviousFiles(SetThreadFileSystem(&Files)),
      PreviousHandler(SetThreadMessageBoxHandler(&Handler)),
      PreviousHost(SetThreadTextureHost(&Host)) {}

TLoadScope::~TLoadScope() {
  SetThreadTextureHost(PreviousHost);
  SetThreadMessageBoxHandler(PreviousHandler);
  SetThreadFileSystem(PreviousFiles);
}

}  // namespace v3ds
