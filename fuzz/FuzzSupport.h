// What every fuzz target shares: message boxes swallowed, and a file system
// that serves the fuzzer's bytes as the model and as every texture it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "GlRecorder.h"
#include "MessageBox.h"

namespace fuzzsupport {

// Quiet boxes, fresh GL recording: each input starts from the same state.
inline void StartInput() {
  static const bool once = [] {
    SetMessageBoxHandler([](const std::string&, const std::string&) {});
    // Arithmetic-coded JPEGs need no data for their pixels: a header of a few
    // bytes may ask for gigabytes. libjpeg's memory limit keeps the fuzzer's
    // pictures within its memory; the reader honours it too.
    setenv("JPEGMEM", "256M", 0);
    glrecord::SetLogging(false);
    return true;
  }();
  (void)once;
  glrecord::Reset();
}

// The model under one name, and one image under every other name, so that
// whatever texture name the fuzzer writes reaches the reader its extension picks.
class TFuzzFileSystem : public TFileSystem {
 public:
  TFuzzFileSystem(std::string ModelName, std::vector<uint8_t> ModelBytes, std::vector<uint8_t> ImageBytes) {
    Model.Add(ModelName, std::move(ModelBytes));
    ModelFile = std::move(ModelName);
    Image.Add("image", std::move(ImageBytes));
  }
  std::unique_ptr<TFileBackend> Open(const std::string& Name) override {
    return Name == ModelFile ? Model.Open(Name) : Image.Open("image");
  }
  bool Exists(const std::string& Name) override { return !Name.empty(); }
  int OpenCount() const { return Model.OpenCount() + Image.OpenCount(); }

 private:
  std::string ModelFile;
  TMemoryFileSystem Model;
  TMemoryFileSystem Image;
};

// Splits Data at the first occurrence of Separator; the second part is empty
// when there is none.
inline void Split(const uint8_t* Data, size_t Size, const std::string& Separator, std::vector<uint8_t>& First,
                  std::vector<uint8_t>& Second) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const size_t at = text.find(Separator);
  if (at == std::string::npos) {
    First.assign(Data, Data + Size);
    Second.clear();
    return;
  }
  First.assign(Data, Data + at);
  Second.assign(Data + at + Separator.size(), Data + Size);
}

// Marks the end of the model bytes and the start of the image bytes.
inline const std::string kImageSeparator = "#IMAGE#";

}  // namespace fuzzsupport
