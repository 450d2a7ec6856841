// Seeing a file as its author set it up: the view from one of its cameras
// and its own lights with its ambient colour, for the programs that draw
// the authored scene (render3ds, the explorer). The fixed viewer keeps its
// own camera and OpenGL's light 0.
#pragma once

#include <vector>

#include "AuthoredScene.h"
#include "Framing.h"
#include "viewer3ds/v3ds.hpp"

// Where the library's keyframer puts the scene's objects at Frame, for
// TAuthoredScene::Draw; objects that only hold a camera or light are left
// out. Framing takes the same placements (PlacementsForFraming).
std::vector<TAuthoredScene::TPlacement> ScenePlacementsAt(const v3ds::TScene& Library, float Frame);
std::vector<TFramePlacement> PlacementsForFraming(const std::vector<TAuthoredScene::TPlacement>& Placements);

// The camera's view for a Width x Height picture: from its position towards
// its target, turned by its roll about the line of sight, its field of view
// (3D Studio's, across the picture's width) and near and far planes that
// hold Sphere (the posed model). A field of view outside (0, 180) degrees is
// taken as 45 across the height, the framed view's. The matrix mode is
// GL_MODELVIEW afterwards.
void ApplyCameraView(const v3ds::TCamera& Camera, const TBoundingSphere& Sphere, int Width, int Height);

// Replaces the headlight by the file's lights: each light that is on, in the
// file's order, up to OpenGL's eight, at its place (spots with their
// direction and cone: half the falloff), its colour times its multiplier;
// and the file's ambient colour as the scene's ambient light when it has
// one. Positions are taken through the current model-view matrix: call it
// with the view in place. Returns how many lights were switched on.
int ApplyFileLights(const std::vector<v3ds::TLight>& Lights, bool HasAmbient, const float (&Ambient)[3]);

// Back to the headlight: OpenGL's light 0 at its defaults (shining along
// the line of sight), the other lights off, OpenGL's default ambient light.
void ApplyHeadlight();
