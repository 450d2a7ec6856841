// The authored scene of a file the headless library has loaded, for the
// programs that also walk the file for drawing (render3ds --authored, the
// explorer): the library already made every object's drawing arrays (corner
// normals by smoothing group, batches), so they are taken from its load
// rather than made a second time.
#pragma once

#include "AuthoredScene.h"
#include "viewer3ds/v3ds.hpp"

// Model is the walk of the file Library was loaded from. An object whose
// arrays in Library do not fit Model's object (the file changed between the
// two reads) is built from Model instead.
TAuthoredScene SceneFromLibrary(const T3DModel& Model, const v3ds::TScene& Library);
