// Chunks read from bytes already in memory. The recording of the keyframer,
// cameras, lights and extra maps copies each such chunk's data once (as many
// bytes as the file holds) and takes it apart here, so that the loader's own
// walk moves past it exactly as before and no count in it can reach past the
// copy.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

class TByteReader {
 public:
  TByteReader() = default;
  TByteReader(const uint8_t* Data, size_t Size) : Bytes(Data), Count(Size) {}

  size_t Left() const { return Count - Pos; }
  // False once a read asked for more than was left; every read after that
  // gives zeros.
  bool Ok() const { return Good; }

  bool Take(void* Out, size_t N) {
    if (N > Left()) {
      Good = false;
      Pos = Count;
      std::memset(Out, 0, N);
      return false;
    }
    std::memcpy(Out, Bytes + Pos, N);
    Pos += N;
    return true;
  }
  uint16_t U16() {
    uint8_t b[2];
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    uint8_t b[4];
    Take(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  }
  float F32() {
    const uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  std::array<float, 3> Vec3() { return {F32(), F32(), F32()}; }
  // A NUL-terminated name: at most 255 bytes kept, ending at the NUL or
  // where the data does.
  std::string Name() {
    std::string name;
    while (Pos < Count) {
      const char byte = static_cast<char>(Bytes[Pos++]);
      if (byte == '\0') break;
      if (name.size() < 255) name.push_back(byte);
    }
    return name;
  }
  // The next Length bytes as a reader of their own (fewer when fewer are left).
  TByteReader Sub(size_t Length) {
    const size_t n = std::min(Length, Left());
    TByteReader sub(Bytes + Pos, n);
    Pos += n;
    return sub;
  }
  TByteReader Rest() { return Sub(Left()); }

 private:
  const uint8_t* Bytes = nullptr;
  size_t Count = 0;
  size_t Pos = 0;
  bool Good = true;
};

// Calls Handle(id, data) for each sub-chunk in Reader's remaining bytes. A
// Length below 6 is taken as 6, one past the bytes left as what is left.
template <typename THandler>
void ForEachByteChunk(TByteReader& Reader, THandler&& Handle) {
  while (Reader.Left() >= 6) {
    const uint16_t id = Reader.U16();
    const uint32_t length = std::max<uint32_t>(Reader.U32(), 6);
    TByteReader data = Reader.Sub(length - 6);
    Handle(id, data);
  }
}

inline bool AllFinite(const std::array<float, 3>& V) {
  return std::isfinite(V[0]) && std::isfinite(V[1]) && std::isfinite(V[2]);
}
