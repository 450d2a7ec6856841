// The model library in one include: chunk reader, model, materials, mesh
// objects and transform lists.
#pragma once

#include "Chunk.h"
#include "Material.h"
#include "Model.h"
#include "Object3D.h"
#include "TransformList.h"
