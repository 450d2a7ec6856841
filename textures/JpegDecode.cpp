// libjpeg (libjpeg-turbo's libjpeg API) behind a small C++ class. libjpeg
// reports a fatal error by calling error_exit, which must not return; ours
// longjmps back to the setjmp of the Guarded* function that made the call.
// Those functions hold nothing that needs destroying, and libjpeg's own
// frames in between are C, so no destructor is ever skipped. C++ exceptions
// are never thrown through libjpeg.
#include "JpegDecode.h"

#include <csetjmp>  // Required for: setjmp(), longjmp(), jmp_buf
#include <cstdio>   // jpeglib.h needs FILE

#include <jerror.h>   // Required for: JWRN_HIT_MARKER, JWRN_JPEG_EOF
#include <jpeglib.h>  // Required for: jpeg_create_decompress(), jpeg_read_header(), jpeg_read_scanlines(), ...

namespace textures {

// Everything libjpeg and the error handler share; plain C data.
struct TJpegState {
  jpeg_decompress_struct Info{};
  jpeg_error_mgr Errors{};
  std::jmp_buf Jump{};
  char Message[JMSG_LENGTH_MAX] = {};
  bool Created = false;
  bool InHeader = false;
};

namespace {

TJpegState* StateOf(j_common_ptr Info) { return static_cast<TJpegState*>(Info->client_data); }

// libjpeg's fatal errors: keep the text and go back to the guarded call.
void OnError(j_common_ptr Info) {
  TJpegState* state = StateOf(Info);
  (*Info->err->format_message)(Info, state->Message);
  std::longjmp(state->Jump, 1);
}

// Warnings and traces. Two warnings count as fatal: data that ends while the
// header is read (libjpeg would go on with made-up bytes), and scan data that
// ran out before the picture did (libjpeg would fill the rest with grey).
// Every other warning, such as stray bytes between markers or a missing
// end-of-image marker after complete scans, is let pass.
void OnMessage(j_common_ptr Info, int Level) {
  if (Level >= 0) return;
  const int code = Info->err->msg_code;
  if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && StateOf(Info)->InHeader)) OnError(Info);
}

void OnOutput(j_common_ptr) {}  // libjpeg prints nothing

bool IsRgbColorSpace(J_COLOR_SPACE Space) { return Space == JCS_GRAYSCALE || Space == JCS_YCbCr || Space == JCS_RGB; }
bool IsInkColorSpace(J_COLOR_SPACE Space) { return Space == JCS_CMYK || Space == JCS_YCCK; }

// 255 * 255 products back to 0..255, rounded.
uint8_t Scale255(unsigned Product) { return static_cast<uint8_t>((Product + 127) / 255); }

// Turns a row of CMYK pixels, as libjpeg delivers them, into red, green,
// blue and 255 in place. Adobe's programs write the inks inverted (255 = no
// ink) and mark their files with an Adobe segment; without one the values
// are plain ink amounts.
void InkToRgba(uint8_t* Row, size_t Width, bool Inverted) {
  for (uint8_t* px = Row; px != Row + Width * 4; px += 4) {
    unsigned c = px[0], m = px[1], y = px[2], k = px[3];
    if (!Inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    px[0] = Scale255(c * k);
    px[1] = Scale255(m * k);
    px[2] = Scale255(y * k);
    px[3] = 255;
  }
}

bool GuardedReadHeader(TJpegState* State, const uint8_t* Data, size_t Size) {
  if (setjmp(State->Jump) != 0) return false;
  State->Created = true;
  State->InHeader = true;
  jpeg_create_decompress(&State->Info);
  jpeg_mem_src(&State->Info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&State->Info, TRUE);
  State->InHeader = false;
  return true;
}

// The rows as libjpeg delivers them (top first), each straight into its place
// from the bottom of Rgba: libjpeg-turbo's RGBA output gives the same red,
// green and blue as its RGB output, with 255 for alpha, so no row is copied.
// CMYK and YCCK pictures come as CMYK, four bytes a pixel as well, and are
// turned into RGBA where they lie. Any libjpeg error leaves by longjmp.
bool DecodeRows(TJpegState* State, uint8_t* Rgba) {
  jpeg_decompress_struct* info = &State->Info;
  const JDIMENSION width = info->image_width;
  const JDIMENSION height = info->image_height;
  const bool ink = IsInkColorSpace(info->jpeg_color_space);
  info->out_color_space = ink ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(info);
  if (info->output_width != width || info->output_height != height || info->output_components != 4) {
    std::snprintf(State->Message, sizeof State->Message, "decoder output does not match the header");
    return false;
  }
  while (info->output_scanline < height) {
    const size_t y = info->output_scanline;
    JSAMPROW rows[1] = {Rgba + (static_cast<size_t>(height) - 1 - y) * width * 4};
    if (jpeg_read_scanlines(info, rows, 1) != 1) {
      std::snprintf(State->Message, sizeof State->Message, "decoder delivered no scanline");
      return false;
    }
    if (ink) InkToRgba(rows[0], width, info->saw_Adobe_marker != FALSE);
  }
  jpeg_finish_decompress(info);
  return true;
}

bool GuardedDecode(TJpegState* State, uint8_t* Rgba) {
  if (setjmp(State->Jump) != 0) return false;
  return DecodeRows(State, Rgba);
}

}  // namespace

TJpegDecoder::TJpegDecoder() : State(std::make_unique<TJpegState>()) {
  State->Info.err = jpeg_std_error(&State->Errors);
  State->Errors.error_exit = OnError;
  State->Errors.emit_message = OnMessage;
  State->Errors.output_message = OnOutput;
  State->Info.client_data = State.get();
}

TJpegDecoder::~TJpegDecoder() {
  if (State->Created) jpeg_destroy_decompress(&State->Info);
}

bool TJpegDecoder::ReadHeader(const uint8_t* Data, size_t Size) {
  if (State->Created) {
    LastError = "header already read";
    return false;
  }
  if (!GuardedReadHeader(State.get(), Data, Size)) {
    LastError = State->Message;
    return false;
  }
  if (!IsRgbColorSpace(State->Info.jpeg_color_space) && !IsInkColorSpace(State->Info.jpeg_color_space)) {
    LastError = "colour space other than grey-scale, YCbCr, RGB, CMYK or YCCK";
    return false;
  }
  return true;
}

uint32_t TJpegDecoder::Width() const { return State->Info.image_width; }
uint32_t TJpegDecoder::Height() const { return State->Info.image_height; }
bool TJpegDecoder::ArithmeticCoded() const { return State->Info.arith_code != FALSE; }
uint64_t TJpegDecoder::MemoryLimit() const {
  const long limit = State->Info.mem->max_memory_to_use;
  return limit > 0 ? static_cast<uint64_t>(limit) : 0;
}

bool TJpegDecoder::Decode(uint8_t* Rgba) {
  if (!GuardedDecode(State.get(), Rgba)) {
    LastError = State->Message;
    return false;
  }
  return true;
}

}  // namespace textures
