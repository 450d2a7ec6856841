// Named resources: blocks of bytes compiled into the program under a name and
// a type ("BMP", "JPEG", "TGA"), read through a read-only stream. The CMake
// function embed_resources() compiles files in; tests may also register
// blocks at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Called by the code that embed_resources() generates; Data must live for the
// whole run.
void RegisterStaticResource(const char* Name, const char* Type, const uint8_t* Data, size_t Size);

// Registers (or replaces) a block at run time; the registry keeps a copy.
void RegisterResource(const std::string& Name, const std::string& Type, std::vector<uint8_t> Bytes);
void UnregisterResource(const std::string& Name, const std::string& Type);

// A read-only view of one resource. Reads are all or nothing.
class TResourceStream {
 public:
  // The resource of that name and type, both compared without regard to
  // ASCII letter case when no entry has them exactly (as file names are
  // resolved); no value when there is none, which callers tell apart from
  // every later failure.
  static std::optional<TResourceStream> Open(const std::string& Name, const std::string& Type);

  // Reads exactly Count bytes, or nothing and false when fewer remain.
  bool ReadExact(void* Destination, size_t Count);
  size_t Size() const { return Length; }
  size_t Position() const { return Pos; }
  size_t Remaining() const { return Length - Pos; }
  // The unread rest, for decoders that take a memory block.
  const uint8_t* Current() const { return Data + Pos; }

 private:
  TResourceStream(const uint8_t* Bytes, size_t Size) : Data(Bytes), Length(Size) {}
  const uint8_t* Data;
  size_t Length;
  size_t Pos = 0;
};
