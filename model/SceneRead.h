// The recording of what a file holds beyond meshes and materials (cameras,
// lights, colours, master scale, the keyframer, extra material maps). Each
// reader is handed a chunk whose header has been read, copies its data and
// moves past it exactly as TChunk::Skip does: the loader's walk, objects and
// messages stay as they are without the recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MaterialExtras.h"
#include "SceneRecord.h"

class TChunk;

// The rest of Chunk's data, as many bytes as the file holds, read in pieces;
// Chunk ends where Skip would have left it.
std::vector<uint8_t> CaptureChunkData(TChunk& Chunk);

void RecordMasterScale(TChunk& Chunk, TSceneRecord& Scene);
void RecordAmbient(TChunk& Chunk, TSceneRecord& Scene);
void RecordBackground(TChunk& Chunk, TSceneRecord& Scene);
void RecordUseBackground(TChunk& Chunk, TSceneRecord& Scene);
// Inside a named object: its camera or light.
void RecordCamera(TChunk& Chunk, const std::string& Name, TSceneRecord& Scene);
void RecordLight(TChunk& Chunk, const std::string& Name, TSceneRecord& Scene);
// The keyframer chunk; its nodes are added to those of any earlier one.
void RecordKeyframer(TChunk& Chunk, TKeyframerRecord& Keyframer);
// Inside a material.
void RecordExtraMap(TChunk& Chunk, TMaterialExtras& Extras);
void RecordSelfIllum(TChunk& Chunk, TMaterialExtras& Extras);
void RecordWire(TChunk& Chunk, TMaterialExtras& Extras);
void RecordShading(TChunk& Chunk, TMaterialExtras& Extras);
