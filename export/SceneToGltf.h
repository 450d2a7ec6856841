// The glTF document of a scene loaded by the headless library (v3ds.h), as
// convert3ds writes it for the same file: the loaded scene is laid out as the
// authored scene the document is made from, its decoded maps become PNG and
// JPEG maps keep their own bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GltfWriter.h"
#include "viewer3ds/v3ds.h"

// The document of Scene, made once (its files written by WriteGltfFile or
// GltfFiles). A picture that cannot be encoded is left out, with a note in
// Notes. False, with Error, when the document cannot be made (too large for
// the binary container). With Holds, which keeps Scene alive (the document
// keeps it), the buffer reads the objects' arrays in place; without it they
// are copied into the document.
bool MakeGltfFromScene(const v3ds_scene& Scene, const TGltfTarget& Target, TGltfDocument& Document, TGltfReport& Report,
                       std::vector<std::string>& Notes, std::string& Error, std::shared_ptr<const void> Holds = nullptr);

// MakeGltfFromScene and GltfFiles in one.
bool BuildGltfFromScene(const v3ds_scene& Scene, const TGltfTarget& Target, std::vector<TGltfFile>& Files,
                        TGltfReport& Report, std::string& Error);
