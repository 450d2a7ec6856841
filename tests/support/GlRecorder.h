// A recording stand-in for the OpenGL and GLU entry points the libraries use.
// Linked into a unit-test binary, its definitions take the place of Mesa's:
// every call is appended to a log as text such as "glEnable(GL_LIGHTING)" or
// "glVertex3f(1, 2, 3)" (enumerations by name, floats with %.9g), so tests can
// compare whole call sequences. Uploads keep a copy of exactly the bytes that
// OpenGL would read, so a short pixel buffer shows up under AddressSanitizer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glrecord {

struct TUpload {
  int InternalFormat = 0;
  int Width = 0;
  int Height = 0;
  unsigned Format = 0;
  unsigned Type = 0;
  int UnpackAlignment = 4;
  std::vector<uint8_t> Pixels;  // rows as OpenGL reads them, padding included
};

// The calls so far, oldest first.
std::vector<std::string>& Calls();
std::vector<TUpload>& Uploads();
// Forgets all calls and uploads and resets the recorded state (texture names
// start again at 1, unpack alignment 4, matrix depth 0).
void Reset();
// One corner that glDrawArrays or glDrawElements took from the enabled client
// arrays (zeros for an array that was not enabled).
struct TArrayCorner {
  float Position[3] = {0, 0, 0};
  float Normal[3] = {0, 0, 0};
  float TexCoord[2] = {0, 0};
};
// Every corner drawn from vertex arrays so far, while logging was on. With
// logging off the corners are still read, so a range outside the arrays
// shows up under AddressSanitizer, but not kept.
std::vector<TArrayCorner>& ArrayCorners();
// Current depth of pushes minus pops on the modelview stack, as recorded.
int MatrixDepth();
int NameDepth();
// With logging off, the per-corner calls (normal, texture coordinate, colour,
// vertex) are not written to the log; uploads are still copied. Fuzz targets
// use it so that drawing big inputs stays fast.
void SetLogging(bool On);
// Name of a GL enumeration as the log writes it.
std::string EnumName(unsigned Value);

}  // namespace glrecord
