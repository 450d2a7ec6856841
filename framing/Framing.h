// A camera that shows a whole model and turns about it: the model's bounding
// sphere, a view that fits the model into the picture with a small margin,
// and the orbit, pan and zoom of an interactive viewer. The projection keeps
// the viewer's 45-degree vertical field of view; near and far planes follow
// the model so that a model of any size is neither clipped nor a speck.
// Light 0 is never touched: at OpenGL's default it shines from the eye.
//
// A model is framed by what is drawn of it: the vertices of faces whose
// three corners exist, are finite and span an area. Real files keep unused
// vertices far away (1e11) or at NaN, and collapsed objects; those must not
// shrink the model to a speck.
#pragma once

#include <cstddef>
#include <vector>

#include "Vectors.h"

class T3DModel;

struct TBoundingSphere {
  TVec3f Centre{0, 0, 0};
  float Radius = 0;
  bool Empty = true;  // nothing to frame: no face draws a pixel
};

// The sphere around the framed vertices of every object (centre of their
// bounding box, radius to the farthest of them); Empty when nothing is drawn.
TBoundingSphere ModelBounds(const T3DModel& Model);

// One object drawn through a matrix (16 floats, column major, kept by the
// caller): the pose of a frame.
struct TFramePlacement {
  size_t Object = 0;
  const float* Matrix = nullptr;
};
// The same sphere around the posed model: each placement's object through
// its matrix (an object placed twice counts twice, one placed nowhere not).
TBoundingSphere ModelBounds(const T3DModel& Model, const std::vector<TFramePlacement>& Placements);

// True when some face of the model draws: three existing corners, finite,
// spanning an area. Without one a picture of the model would be blank.
bool HasDrawnFace(const T3DModel& Model);

// The fixed viewer's camera looks from (0, 20, 120) at
// (0, 30, 0): a level-headed front view, 4.76 degrees from below.
inline constexpr float kFrontAzimuth = 0.0f;
inline constexpr float kFrontElevation = -4.763642f;
// Framing looks from a three-quarter view, from the front right and above:
// straight from the front a flat model (a floor, a wing) is a line.
inline constexpr float kFitAzimuth = 35.0f;
inline constexpr float kFitElevation = 25.0f;
inline constexpr float kFieldOfView = 45.0f;  // vertical, degrees
inline constexpr float kFitMargin = 1.08f;    // the sphere fills this much less than the view

struct TOrbitView {
  TVec3f Centre{0, 0, 0};  // the point looked at and turned about
  float Distance = 1;      // from the eye to Centre
  float Azimuth = 0;       // degrees about the Y axis, 0 looking from +Z towards -Z
  float Elevation = 0;     // degrees above the horizontal plane, within +-89
  TBoundingSphere Sphere;  // what must stay between the near and far planes
                          // (the view's Centre need not be its centre)

  TVec3f Eye() const;
  // Turns by degrees (elevation clamped); Pan moves the centre by a part of
  // the view's height (1 = the whole height) to the right and up; Zoom moves
  // towards the centre by Steps wheel notches (negative: away).
  void Orbit(float DeltaAzimuth, float DeltaElevation);
  void Pan(float Right, float Up);
  void Zoom(float Steps);
  float NearPlane() const;
  float FarPlane() const;
};

// The view from Azimuth, Elevation at which Sphere fits a Width x Height
// picture. An empty sphere gives a view of nothing at the origin.
TOrbitView FrameSphere(const TBoundingSphere& Sphere, int Width, int Height, float Azimuth = kFrontAzimuth,
                       float Elevation = kFrontElevation);

// The view from Azimuth, Elevation at which the model's framed vertices, as
// projected, fill a Width x Height picture with the margin: a long thin model
// fills the frame along its length, as its sphere would not. The view turns
// about the middle of that extent. A model with nothing drawn gives an empty
// sphere and a view of nothing at the origin.
TOrbitView FrameModel(const T3DModel& Model, int Width, int Height, float Azimuth = kFitAzimuth,
                      float Elevation = kFitElevation);

// The same for the posed model: the vertices each placement draws.
TOrbitView FrameModel(const T3DModel& Model, const std::vector<TFramePlacement>& Placements, int Width, int Height,
                      float Azimuth = kFitAzimuth, float Elevation = kFitElevation);

// Viewport (0, 0, Width, Height), the projection and the camera of View; the
// matrix mode is GL_MODELVIEW afterwards, as after ResizeView.
void ApplyOrbitView(const TOrbitView& View, int Width, int Height);
