// inspect3ds --scene: the keyframer's node tree posed at one frame, with the
// cameras, lights, ambient and background colours, as JSON in the file's own
// axes (Z up).
#pragma once

#include "JsonWriter.h"

class T3DModel;

void WriteSceneDocument(TJsonWriter& Json, const T3DModel& Model, float Frame);
