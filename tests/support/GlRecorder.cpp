// Definitions of the OpenGL and GLU entry points that record instead of draw.
#include "GlRecorder.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>

namespace glrecord {
namespace {

// All that the recorder keeps, in one process-wide instance; Reset replaces it wholesale, carrying
// over only Logging.
struct TState {
  std::vector<std::string> Calls;
  std::vector<TUpload> Uploads;
  // glGenTextures hands out consecutive names from here, and glDeleteTextures never gives them
  // back, so names are not reused until Reset.
  GLuint NextTexture = 1;
  // Starts at OpenGL's default of 4; only glPixelStorei changes it, and each upload copies the
  // current value to work out its row stride.
  int UnpackAlignment = 4;
  // Pushes minus pops, with no bound: more pops than pushes leaves it negative.
  int MatrixDepth = 0;
  int NameDepth = 0;
  // Governs only the per-corner calls and whether drawn corners are kept; every other call is
  // logged regardless.
  bool Logging = true;
  // Client arrays for glDrawArrays and glDrawElements: pointer, components and stride in bytes.
  struct TArray {
    // Set and cleared by glEnableClientState and glDisableClientState.
    bool Enabled = false;
    const void* Pointer = nullptr;
    // Components per element, or 0 when the array cannot be read back (a type other than GL_FLOAT,
    // or a size outside 1..4).
    int Size = 0;
    // Bytes between elements, already resolved from a stride of 0 when the pointer was set.
    int Stride = 0;
  } Vertex, Normal, TexCoord;
  // Filled by ReadCorner, and only while Logging is on.
  std::vector<TArrayCorner> ArrayCorners;
};

// A function-local static is built on first use, so an entry point reached before main still finds
// the state constructed.
TState& State() {
  static TState state;
  return state;
}

// Nine significant digits give a float back exactly; 1.0f prints as "1" and 0.5f as "0.5", with no
// trailing zeros.
std::string Num(double V) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", V);
  return text;
}

std::string Int(long long V) { return std::to_string(V); }

std::string E(unsigned V) { return EnumName(V); }

// Builds "Name(a, b)" from the arguments in order, e.g. "glEnable(GL_LIGHTING)", or
// "glLoadIdentity()" for none. It ignores Logging; the entry points that should go quiet check it
// themselves.
void Log(const std::string& Name, std::initializer_list<std::string> Args) {
  std::string text = Name + "(";
  bool first = true;
  for (const std::string& arg : Args) {
    if (!first) text += ", ";
    text += arg;
    first = false;
  }
  State().Calls.push_back(text + ")");
}

// Count values from Values as "[1, 0, 0, 1]"; the caller picks Count to match what OpenGL would
// read.
std::string FloatList(const float* Values, int Count) {
  std::string text = "[";
  for (int i = 0; i < Count; ++i) {
    if (i > 0) text += ", ";
    text += Num(Values[i]);
  }
  return text + "]";
}

// Bytes per pixel for an unsigned-byte upload; any format not listed counts as one byte, as
// GL_LUMINANCE does.
int Components(GLenum Format) {
  switch (Format) {
    case GL_RGBA: case GL_BGRA: return 4;
    case GL_RGB: case GL_BGR: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
  }
}

}  // namespace

std::vector<std::string>& Calls() { return State().Calls; }
std::vector<TUpload>& Uploads() { return State().Uploads; }
std::vector<TArrayCorner>& ArrayCorners() { return State().ArrayCorners; }
// Logging survives the reset, so a target that turned logging off keeps it off between runs.
void Reset() {
  const bool logging = State().Logging;
  State() = TState();
  State().Logging = logging;
}
void SetLogging(bool On) { State().Logging = On; }
int MatrixDepth() { return State().MatrixDepth; }
int NameDepth() { return State().NameDepth; }

// Names only the enumerations listed; the combined colour-and-depth mask has its own entry so
// glClear's usual argument reads by name, while either bit alone prints in hex.
std::string EnumName(unsigned Value) {
  static const std::map<unsigned, const char*> names = {
      {GL_POINTS, "GL_POINTS"}, {GL_LINES, "GL_LINES"}, {GL_LINE_STRIP, "GL_LINE_STRIP"},
      {GL_TRIANGLES, "GL_TRIANGLES"}, {GL_FRONT, "GL_FRONT"}, {GL_AMBIENT, "GL_AMBIENT"},
      {GL_DIFFUSE, "GL_DIFFUSE"}, {GL_SPECULAR, "GL_SPECULAR"}, {GL_EMISSION, "GL_EMISSION"},
      {GL_SHININESS, "GL_SHININESS"}, {GL_S, "GL_S"}, {GL_T, "GL_T"},
      {GL_TEXTURE_GEN_MODE, "GL_TEXTURE_GEN_MODE"}, {GL_SPHERE_MAP, "GL_SPHERE_MAP"},
      {GL_TEXTURE_GEN_S, "GL_TEXTURE_GEN_S"}, {GL_TEXTURE_GEN_T, "GL_TEXTURE_GEN_T"},
      {GL_TEXTURE_2D, "GL_TEXTURE_2D"}, {GL_LIGHTING, "GL_LIGHTING"}, {GL_LIGHT0, "GL_LIGHT0"},
      {GL_DEPTH_TEST, "GL_DEPTH_TEST"}, {GL_SMOOTH, "GL_SMOOTH"}, {GL_LEQUAL, "GL_LEQUAL"},
      {GL_PERSPECTIVE_CORRECTION_HINT, "GL_PERSPECTIVE_CORRECTION_HINT"}, {GL_NICEST, "GL_NICEST"},
      {GL_PROJECTION, "GL_PROJECTION"}, {GL_MODELVIEW, "GL_MODELVIEW"},
      {GL_TEXTURE_ENV, "GL_TEXTURE_ENV"}, {GL_TEXTURE_ENV_MODE, "GL_TEXTURE_ENV_MODE"},
      {GL_MODULATE, "GL_MODULATE"}, {GL_TEXTURE_MAG_FILTER, "GL_TEXTURE_MAG_FILTER"},
      {GL_TEXTURE_MIN_FILTER, "GL_TEXTURE_MIN_FILTER"}, {GL_LINEAR, "GL_LINEAR"},
      {GL_RGB, "GL_RGB"}, {GL_RGBA, "GL_RGBA"}, {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"}, {GL_UNSIGNED_INT, "GL_UNSIGNED_INT"},
      {GL_UNSIGNED_SHORT, "GL_UNSIGNED_SHORT"},
      {GL_UNPACK_ALIGNMENT, "GL_UNPACK_ALIGNMENT"}, {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"},
      {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, "GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT"},
      {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"}, {GL_NORMAL_ARRAY, "GL_NORMAL_ARRAY"},
      {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"}, {GL_FLOAT, "GL_FLOAT"}, {GL_BLEND, "GL_BLEND"},
      {GL_SRC_ALPHA, "GL_SRC_ALPHA"}, {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
      {GL_LIGHT_MODEL_TWO_SIDE, "GL_LIGHT_MODEL_TWO_SIDE"}, {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
      {GL_TEXTURE, "GL_TEXTURE"}, {GL_TEXTURE_WRAP_S, "GL_TEXTURE_WRAP_S"},
      {GL_TEXTURE_WRAP_T, "GL_TEXTURE_WRAP_T"}, {GL_REPEAT, "GL_REPEAT"}, {GL_CLAMP, "GL_CLAMP"},
      {GL_CULL_FACE, "GL_CULL_FACE"}, {GL_BACK, "GL_BACK"}, {GL_CW, "GL_CW"}, {GL_CCW, "GL_CCW"},
  };
  // Lookup by value: two enumerations that share a value print under the single name the map
  // holds.
  const auto found = names.find(Value);
  if (found != names.end()) return found->second;
  char text[16];
  // Unknown values print as at least four hex digits, e.g. 0x8B31; 16 bytes hold "0x" and eight
  // digits.
  std::snprintf(text, sizeof text, "0x%04X", Value);
  return text;
}

}  // namespace glrecord

using glrecord::E;
using glrecord::Int;
using glrecord::Log;
using glrecord::Num;
using glrecord::State;

extern "C" {

// The state-setting entry points below only log their arguments, except where noted.
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { Log("glClearColor", {Num(r), Num(g), Num(b), Num(a)}); }
void glShadeModel(GLenum mode) { Log("glShadeModel", {E(mode)}); }
void glClearDepth(GLclampd depth) { Log("glClearDepth", {Num(depth)}); }
void glEnable(GLenum cap) { Log("glEnable", {E(cap)}); }
void glDisable(GLenum cap) { Log("glDisable", {E(cap)}); }
void glDepthFunc(GLenum func) { Log("glDepthFunc", {E(func)}); }
void glHint(GLenum target, GLenum mode) { Log("glHint", {E(target), E(mode)}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { Log("glViewport", {Int(x), Int(y), Int(w), Int(h)}); }
void glMatrixMode(GLenum mode) { Log("glMatrixMode", {E(mode)}); }
void glLoadIdentity(void) { Log("glLoadIdentity", {}); }
void glClear(GLbitfield mask) { Log("glClear", {E(mask)}); }
// The depth counts pushes on whatever matrix stack is current, since glMatrixMode is not tracked.
void glPushMatrix(void) {
  ++State().MatrixDepth;
  Log("glPushMatrix", {});
}
void glPopMatrix(void) {
  --State().MatrixDepth;
  Log("glPopMatrix", {});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { Log("glRotatef", {Num(angle), Num(x), Num(y), Num(z)}); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { Log("glTranslatef", {Num(x), Num(y), Num(z)}); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { Log("glScalef", {Num(x), Num(y), Num(z)}); }
// All 16 entries in the order they sit in memory.
void glMultMatrixf(const GLfloat* m) { Log("glMultMatrixf", {glrecord::FloatList(m, 16)}); }
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  // GL_SHININESS takes one value and every other parameter four, so only the floats OpenGL would
  // read are read.
  Log("glMaterialfv", {E(face), E(pname), glrecord::FloatList(params, pname == GL_SHININESS ? 1 : 4)});
}
void glMaterialf(GLenum face, GLenum pname, GLfloat param) { Log("glMaterialf", {E(face), E(pname), Num(param)}); }
void glTexGenf(GLenum coord, GLenum pname, GLfloat param) {
  // The float parameter is cast to an enumeration so that a mode such as GL_SPHERE_MAP passed as
  // float prints by name.
  Log("glTexGenf", {E(coord), E(pname), E(static_cast<unsigned>(param))});
}
void glTexGeni(GLenum coord, GLenum pname, GLint param) { Log("glTexGeni", {E(coord), E(pname), E(static_cast<unsigned>(param))}); }
void glBindTexture(GLenum target, GLuint texture) { Log("glBindTexture", {E(target), Int(texture)}); }
void glGenTextures(GLsizei n, GLuint* textures) {
  // Names are written into the caller's array before the call is logged; the log shows only the
  // count.
  for (GLsizei i = 0; i < n; ++i) textures[i] = State().NextTexture++;
  Log("glGenTextures", {Int(n)});
}
void glDeleteTextures(GLsizei n, const GLuint* textures) {
  std::string names;
  for (GLsizei i = 0; i < n; ++i) {
    if (i > 0) names += ' ';
    names += Int(textures[i]);
  }
  // The names go into one argument separated by spaces, e.g. "glDeleteTextures(2, 1 2)".
  Log("glDeleteTextures", {Int(n), names});
}
void glTexEnvi(GLenum target, GLenum pname, GLint param) { Log("glTexEnvi", {E(target), E(pname), E(static_cast<unsigned>(param))}); }
void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  Log("glTexParameteri", {E(target), E(pname), E(static_cast<unsigned>(param))});
}
void glPixelStorei(GLenum pname, GLint param) {
  // Only the unpack alignment is kept, because gluBuild2DMipmaps needs it; other parameters are
  // just logged.
  if (pname == GL_UNPACK_ALIGNMENT) State().UnpackAlignment = param;
  Log("glPixelStorei", {E(pname), Int(param)});
}
void glPushName(GLuint name) {
  ++State().NameDepth;
  Log("glPushName", {Int(name)});
}
void glPopName(void) {
  --State().NameDepth;
  Log("glPopName", {});
}
void glBegin(GLenum mode) { Log("glBegin", {E(mode)}); }
void glEnd(void) { Log("glEnd", {}); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  // With logging off the call is dropped entirely, which keeps per-corner drawing of large inputs
  // cheap.
  if (!State().Logging) return;
  Log("glNormal3f", {Num(x), Num(y), Num(z)});
}
void glTexCoord2f(GLfloat s, GLfloat t) {
  if (!State().Logging) return;
  Log("glTexCoord2f", {Num(s), Num(t)});
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  if (!State().Logging) return;
  Log("glColor3f", {Num(r), Num(g), Num(b)});
}
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
  if (!State().Logging) return;
  Log("glColor3ub", {Int(r), Int(g), Int(b)});
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!State().Logging) return;
  Log("glVertex3f", {Num(x), Num(y), Num(z)});
}

// Unlike glColor3f and glColor3ub, this one is logged even with logging off.
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Log("glColor4f", {Num(r), Num(g), Num(b), Num(a)}); }
void glLightModeli(GLenum pname, GLint param) { Log("glLightModeli", {E(pname), Int(param)}); }
void glDepthMask(GLboolean flag) { Log("glDepthMask", {Int(flag)}); }
void glBlendFunc(GLenum sfactor, GLenum dfactor) { Log("glBlendFunc", {E(sfactor), E(dfactor)}); }
void glCullFace(GLenum mode) { Log("glCullFace", {E(mode)}); }
void glFrontFace(GLenum mode) { Log("glFrontFace", {E(mode)}); }

namespace {
// Null for any other array, so enabling or disabling it only logs.
glrecord::TState::TArray* ClientArray(GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY: return &State().Vertex;
    case GL_NORMAL_ARRAY: return &State().Normal;
    case GL_TEXTURE_COORD_ARRAY: return &State().TexCoord;
    default: return nullptr;
  }
}
void SetArray(glrecord::TState::TArray& Array, int Size, GLenum Type, GLsizei Stride, const void* Pointer) {
  Array.Pointer = Pointer;
  // The pointer is stored even when Size becomes 0; ReadElement then skips this array.
  Array.Size = Type == GL_FLOAT && Size >= 1 && Size <= 4 ? Size : 0;  // only float arrays are read back
  // A stride of 0 means tightly packed floats: a size of 3 gives 12 bytes.
  Array.Stride = Stride != 0 ? Stride : Size * static_cast<int>(sizeof(float));
}
// Element I of an enabled array into Out (Count floats); every byte OpenGL
// would read is read.
void ReadElement(const glrecord::TState::TArray& Array, GLint I, float* Out, int Count) {
  // Out is left untouched, which the caller relies on to keep zeros for an array that is off.
  if (!Array.Enabled || Array.Pointer == nullptr || Array.Size == 0) return;
  const auto* element = static_cast<const unsigned char*>(Array.Pointer) + static_cast<std::ptrdiff_t>(I) * Array.Stride;
  float values[4] = {0, 0, 0, 0};
  // Exactly Size floats are read, then Count are copied out; a two-component vertex array leaves
  // the third position coordinate at 0.
  std::memcpy(values, element, static_cast<size_t>(Array.Size) * sizeof(float));
  std::memcpy(Out, values, static_cast<size_t>(Count) * sizeof(float));
}
// Element I of every enabled array, as one drawn corner.
void ReadCorner(GLint I) {
  glrecord::TArrayCorner corner;
  ReadElement(State().Vertex, I, corner.Position, 3);
  ReadElement(State().Normal, I, corner.Normal, 3);
  ReadElement(State().TexCoord, I, corner.TexCoord, 2);
  // The arrays are read whatever Logging is, so an index past their end still touches memory; only
  // keeping the corner depends on Logging.
  if (State().Logging) State().ArrayCorners.push_back(corner);
}
}  // namespace

void glEnableClientState(GLenum array) {
  if (auto* a = ClientArray(array)) a->Enabled = true;
  Log("glEnableClientState", {E(array)});
}
void glDisableClientState(GLenum array) {
  if (auto* a = ClientArray(array)) a->Enabled = false;
  Log("glDisableClientState", {E(array)});
}
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  SetArray(State().Vertex, size, type, stride, pointer);
  Log("glVertexPointer", {Int(size), E(type), Int(stride)});
}
void glNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
  SetArray(State().Normal, 3, type, stride, pointer);
  Log("glNormalPointer", {E(type), Int(stride)});
}
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  SetArray(State().TexCoord, size, type, stride, pointer);
  Log("glTexCoordPointer", {Int(size), E(type), Int(stride)});
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  Log("glDrawArrays", {E(mode), Int(first), Int(count)});
  // Corners first to first + count - 1, in order; a count of 0 reads none.
  for (GLint i = first; i < first + count; ++i) {
    ReadCorner(i);
  }
}

// The indices are logged as well (the first 30), since their place in
// memory says nothing; every index is read, and so is every corner it names.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  std::string list = "[";
  std::vector<GLint> read;
  for (GLsizei i = 0; i < count; ++i) {
    GLint index = 0;
    if (type == GL_UNSIGNED_INT) {
      GLuint value;
      // memcpy reads each index without assuming the index buffer is aligned for its type.
      std::memcpy(&value, static_cast<const unsigned char*>(indices) + i * sizeof value, sizeof value);
      index = static_cast<GLint>(value);
    } else if (type == GL_UNSIGNED_SHORT) {
      GLushort value;
      std::memcpy(&value, static_cast<const unsigned char*>(indices) + i * sizeof value, sizeof value);
      index = value;
    }
    // All indices are gathered before any corner is read, so the log line comes first and the
    // corners follow in index order.
    read.push_back(index);
    if (i < 30) list += (i > 0 ? ", " : "") + Int(index);
  }
  // Past 30 indices only the first 30 are listed, closed by ", ...]".
  list += count > 30 ? ", ...]" : "]";
  Log("glDrawElements", {E(mode), Int(count), E(type), list});
  // A repeated index reads and keeps its corner again.
  for (const GLint i : read) {
    ReadCorner(i);
  }
}

// A query, not state: answered, not logged. The libraries ask it to tell a
// current context from none.
const GLubyte* glGetString(GLenum name) {
  static const GLubyte version[] = "1.1 recorder";
  // Null for every name but GL_VERSION.
  return name == GL_VERSION ? version : nullptr;
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  Log("gluPerspective", {Num(fovy), Num(aspect), Num(zNear), Num(zFar)});
}
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux, GLdouble uy,
               GLdouble uz) {
  Log("gluLookAt", {Num(ex), Num(ey), Num(ez), Num(cx), Num(cy), Num(cz), Num(ux), Num(uy), Num(uz)});
}
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        const void* data) {
  glrecord::TUpload upload;
  upload.InternalFormat = internalFormat;
  upload.Width = width;
  upload.Height = height;
  upload.Format = format;
  upload.Type = type;
  // The alignment in force at upload time decides the padding of every row but the last.
  upload.UnpackAlignment = State().UnpackAlignment;
  // Bytes are copied only for unsigned-byte data with both sizes positive; otherwise the upload is
  // kept with empty Pixels.
  if (width > 0 && height > 0 && type == GL_UNSIGNED_BYTE) {
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(glrecord::Components(format));
    const size_t align = static_cast<size_t>(upload.UnpackAlignment);
    // Rows round up to the alignment: width 5 in GL_RGB is 15 bytes, padded to 16 at alignment 4,
    // so height 3 reads 16 * 2 + 15 = 47 bytes.
    const size_t stride = (rowBytes + align - 1) / align * align;
    // OpenGL reads the last row without its padding.
    const size_t total = stride * static_cast<size_t>(height - 1) + rowBytes;
    upload.Pixels.resize(total);
    std::memcpy(upload.Pixels.data(), data, total);
  }
  State().Uploads.push_back(std::move(upload));
  // An internal format of 3 is written as the number, since E(3) would name it GL_LINE_STRIP.
  Log("gluBuild2DMipmaps", {E(target), internalFormat == 3 ? "3" : E(static_cast<unsigned>(internalFormat)), Int(width),
                             Int(height), E(format), E(type)});
  // Always reports success.
  return 0;
}

}  // extern "C"
