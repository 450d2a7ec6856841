// The geometry of the sample spacecraft "Corvane": eight parts built in the
// craft's own frame (nose along +X, up +Y, starboard +Z), then turned and
// placed in the viewer's Y-up world so that the fixed camera sees it from
// the front left and a little from above, centred at (0, 30, 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace makesample {

struct TVec {
  double X = 0, Y = 0, Z = 0;
};

TVec operator+(const TVec& A, const TVec& B);
TVec operator-(const TVec& A, const TVec& B);
TVec operator*(const TVec& A, double S);
double Dot(const TVec& A, const TVec& B);
TVec Cross(const TVec& A, const TVec& B);
double Length(const TVec& A);

struct TUv {
  double U = 0, V = 0;
};

// One named mesh object of the file.
struct TPart {
  std::string Name;
  std::string Material;
  std::vector<TVec> Vertices;  // Y-up world coordinates
  std::vector<TUv> TexCoords;  // one per vertex
  std::vector<std::array<uint16_t, 3>> Faces;  // counter-clockwise seen from outside
  std::vector<TVec> Inside;    // per face: a point behind it, inside the part
  uint32_t SmoothingGroup = 0;  // for every face; 0 = flat
  TVec Centre;                  // written as the origin of the local axes
  bool TexCoordsAfterFaceList = false;
};

// The parts in the order the file lists them.
std::vector<TPart> BuildCorvane();

// Checks that every face of every part is wound counter-clockwise seen from
// outside (the parts are built so that a reference point inside lies behind
// every face); throws std::runtime_error naming the first that is not.
void CheckWinding(const std::vector<TPart>& Parts);

// The fixed camera of the viewer (eye (0, 20, 120), centre (0, 30, 0), up Y,
// 45 degrees, near 1, far 300) with the window's aspect 870 / 612: the largest
// absolute normalised device coordinate (x or y) of any vertex, and the
// nearest and farthest eye distance.
struct TViewFit {
  double MaxNdc = 0;
  double NearestDepth = 0;
  double FarthestDepth = 0;
};
TViewFit FitInView(const std::vector<TPart>& Parts);

}  // namespace makesample
