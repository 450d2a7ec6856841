// The file's camera and lights in OpenGL 1.1.
#include "FileView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxLights = 8;  // what OpenGL 1.1 promises

struct TVector {
  double X = 0, Y = 0, Z = 0;
};
TVector Of(const float (&V)[3]) { return {V[0], V[1], V[2]}; }
TVector Minus(const TVector& A, const TVector& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
TVector Cross(const TVector& A, const TVector& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double Dot(const TVector& A, const TVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
TVector Unit(const TVector& V) {
  const double length = std::sqrt(Dot(V, V));
  return length > 0 && std::isfinite(length) ? TVector{V.X / length, V.Y / length, V.Z / length} : TVector{};
}
bool Finite(const TVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

}  // namespace

std::vector<TAuthoredScene::TPlacement> ScenePlacementsAt(const v3ds::TScene& Library, float Frame) {
  std::vector<TAuthoredScene::TPlacement> placements;
  for (const v3ds::TPlacement& at : v3ds::PlacementsAt(Library, Frame)) {
    if (at.Object < 0) continue;
    TAuthoredScene::TPlacement placement;
    placement.Object = static_cast<size_t>(at.Object);
    std::copy(std::begin(at.Matrix), std::end(at.Matrix), placement.Matrix.begin());
    placements.push_back(placement);
  }
  return placements;
}

std::vector<TFramePlacement> PlacementsForFraming(const std::vector<TAuthoredScene::TPlacement>& Placements) {
  std::vector<TFramePlacement> framing;
  framing.reserve(Placements.size());
  for (const TAuthoredScene::TPlacement& placement : Placements) framing.push_back({placement.Object, placement.Matrix.data()});
  return framing;
}

void ApplyCameraView(const v3ds::TCamera& Camera, const TBoundingSphere& Sphere, int Width, int Height) {
  // A zero or negative side gives an aspect of 1, so a window not yet sized still gets a valid
  // projection.
  const double aspect = Width > 0 && Height > 0 ? static_cast<double>(Width) / Height : 1.0;
  double fovy = 45.0;
  // The file's field of view spans the width, while gluPerspective wants it across the height. For
  // example, Fov 90 at aspect 2 gives tan 45 = 1, halved to 0.5, atan 26.57, so fovy is 53.13
  // degrees.
  if (Camera.Fov > 0.0f && Camera.Fov < 180.0f) {
    fovy = 2.0 * std::atan(std::tan(Camera.Fov * kPi / 360.0) / aspect) * 180.0 / kPi;
  }
  TVector eye = Of(Camera.Position), target = Of(Camera.Target);
  // A non-finite eye moves to the origin. A non-finite target, or one on the eye (Unit returns
  // zero), looks down -Z instead.
  if (!Finite(eye)) eye = {};
  TVector forward = Unit(Minus(target, eye));
  if (!Finite(target) || Dot(forward, forward) == 0) forward = {0, 0, -1};
  // Level with the ground (Y up) unless it looks straight up or down; the
  // roll then turns the camera about its line of sight.
  TVector right = Unit(Cross(forward, {0, 1, 0}));
  // Looking straight along Y makes the first cross product zero. The -X axis then gives right = +Z
  // for forward (0,1,0).
  if (Dot(right, right) == 0) right = Unit(Cross(forward, {-1, 0, 0}));
  // Right and forward are perpendicular unit vectors, so level is already of unit length.
  const TVector level = Cross(right, forward);
  const double roll = std::isfinite(Camera.Roll) ? Camera.Roll * kPi / 180.0 : 0.0;
  // Roll turns level towards -right. Roll 90 gives up = -right.
  const TVector up{level.X * std::cos(roll) - right.X * std::sin(roll), level.Y * std::cos(roll) - right.Y * std::sin(roll),
                   level.Z * std::cos(roll) - right.Z * std::sin(roll)};
  // Near and far planes around the posed model as seen along the line of
  // sight; the near plane never so close that depth loses all precision.
  double nearPlane = 1.0, farPlane = 1000.0;
  // For example, the centre 10 ahead with radius 2 (2.1 after the margin) gives far 12.1 and near
  // 7.9. With the eye at the centre, far becomes 4.2 and near 0.00042, so both stay positive.
  if (!Sphere.Empty) {
    const double depth = Dot(Minus({Sphere.Centre.X, Sphere.Centre.Y, Sphere.Centre.Z}, eye), forward);
    const double radius = std::max(static_cast<double>(Sphere.Radius), 1e-6) * 1.05;
    farPlane = std::max(depth + radius, radius * 2);
    nearPlane = std::max(depth - radius, farPlane * 1e-4);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fovy, aspect, nearPlane, farPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The look-at point is eye plus the unit forward, so a target far away loses no precision.
  gluLookAt(eye.X, eye.Y, eye.Z, eye.X + forward.X, eye.Y + forward.Y, eye.Z + forward.Z, up.X, up.Y, up.Z);
}

int ApplyFileLights(const std::vector<v3ds::TLight>& Lights, bool HasAmbient, const float (&Ambient)[3]) {
  if (HasAmbient) {
    const float ambient[4] = {Ambient[0], Ambient[1], Ambient[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  }
  int used = 0;
  for (const v3ds::TLight& light : Lights) {
    if (used == kMaxLights) break;
    // Skipped lights take no slot, so the ids used run on from GL_LIGHT0 without gaps.
    if (light.Off || !Finite(Of(light.Position))) continue;
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + used++);
    // A negative multiplier makes the light black; a non-finite one counts as 1.
    const float multiplier = std::isfinite(light.Multiplier) ? std::max(light.Multiplier, 0.0f) : 1.0f;
    const float colour[4] = {light.Color[0] * multiplier, light.Color[1] * multiplier, light.Color[2] * multiplier, 1.0f};
    const float none[4] = {0, 0, 0, 1};
    // With w = 1 the light is positional. OpenGL transforms it by the model-view matrix current at
    // this call.
    const float position[4] = {light.Position[0], light.Position[1], light.Position[2], 1.0f};
    glLightfv(id, GL_AMBIENT, none);
    glLightfv(id, GL_DIFFUSE, colour);
    glLightfv(id, GL_SPECULAR, colour);
    glLightfv(id, GL_POSITION, position);
    const TVector direction = Unit(Minus(Of(light.Target), Of(light.Position)));
    // A spot whose target lies on its position has no direction and is lit as an all-round light.
    if (light.Spot && Finite(direction) && Dot(direction, direction) > 0) {
      const float towards[3] = {static_cast<float>(direction.X), static_cast<float>(direction.Y),
                                static_cast<float>(direction.Z)};
      // OpenGL takes a cutoff only within 0..90 or 180. For example, falloff 60 gives a 30 degree
      // cone.
      const float cone = std::isfinite(light.Falloff) ? std::clamp(light.Falloff / 2.0f, 0.0f, 90.0f) : 90.0f;
      glLightfv(id, GL_SPOT_DIRECTION, towards);
      glLightf(id, GL_SPOT_CUTOFF, cone);
    } else {
      // Resets a cutoff that an earlier call may have left on this id.
      glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
    glEnable(id);
  }
  // Lights switched on by an earlier call with more lights go off here.
  for (int i = used; i < kMaxLights; ++i) glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
  return used;
}

void ApplyHeadlight() {
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const float none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, alongSight[4] = {0, 0, 1, 0}, down[3] = {0, 0, -1};
  glMatrixMode(GL_MODELVIEW);
  // Under the identity the position is in eye space. The direction (0,0,1,0) then lights along the
  // line of sight wherever the camera is, and the pop restores the caller's matrix.
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightfv(GL_LIGHT0, GL_POSITION, alongSight);
  // These restore the spot settings that ApplyFileLights may have left on light 0.
  glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, down);
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
  glPopMatrix();
  glEnable(GL_LIGHT0);
  for (int i = 1; i < kMaxLights; ++i) glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
}
