// What the desktop gets, checked as a desktop would use it: the desktop entry
// passes desktop-file-validate; the build installed under a prefix holds the
// entries and the icon, and the thumbnailer's Exec line, with its fields
// filled in as a file manager fills them, makes a thumbnail of the sample and
// nothing of a broken file; and the Debian package holds the programs and
// entries and says what it depends on.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: access()

#include <filesystem>
#include <fstream>
#include <string>

#include "PngFile.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

// No display, Mesa's software rasteriser: as a file manager's sandbox.
constexpr const char* kHeadless = "-u DISPLAY -u WAYLAND_DISPLAY LIBGL_ALWAYS_SOFTWARE=1";

std::string Quoted(const std::string& Text) {
  std::string quoted = "'";
  for (const char c : Text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The value of Key in the file's group, empty when missing.
std::string EntryValue(const std::string& Path, const std::string& Key) {
  std::ifstream in(Path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(Key + "=", 0) == 0) return line.substr(Key.size() + 1);
  }
  return {};
}

// Exec with its fields replaced, each value quoted as one argument.
std::string FillFields(std::string Exec, const std::string& Size, const std::string& Input, const std::string& Uri,
                       const std::string& Output) {
  std::string filled;
  for (size_t i = 0; i < Exec.size(); ++i) {
    if (Exec[i] != '%' || i + 1 >= Exec.size()) {
      filled += Exec[i];
      continue;
    }
    const char field = Exec[++i];
    filled += field == 's' ? Size : field == 'i' ? Quoted(Input) : field == 'u' ? Quoted(Uri)
            : field == 'o' ? Quoted(Output) : field == '%' ? std::string("%") : std::string();
  }
  return filled;
}

class Desktop : public toolrun::TToolTest {};

TEST_F(Desktop, TheDesktopEntryIsValid) {
  const toolrun::TRun run = toolrun::Run("desktop-file-validate", Quoted(V3DS_SOURCE_DIR "/desktop/viewer3ds.desktop"));
  EXPECT_EQ(run.Exit, 0) << run.Output << run.Error;
  EXPECT_EQ(run.Output + run.Error, "");
}

TEST_F(Desktop, TheInstalledThumbnailerDrawsTheSampleAndNothingOfABrokenFile) {
  const std::string prefix = Folder + "/prefix";
  const toolrun::TRun install =
      toolrun::Run(V3DS_CMAKE, "--install " + Quoted(V3DS_BINARY_DIR) + " --prefix " + Quoted(prefix));
  ASSERT_EQ(install.Exit, 0) << install.Output << install.Error;
  for (const char* file : {"bin/viewer3ds", "bin/render3ds", "share/applications/viewer3ds.desktop",
                           "share/thumbnailers/viewer3ds.thumbnailer", "share/icons/hicolor/256x256/apps/viewer3ds.png"}) {
    EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
  }
  const std::string exec = EntryValue(prefix + "/share/thumbnailers/viewer3ds.thumbnailer", "Exec");
  ASSERT_FALSE(exec.empty());
  EXPECT_EQ(EntryValue(prefix + "/share/thumbnailers/viewer3ds.thumbnailer", "MimeType"), "image/x-3ds;");

  // The sample in a folder whose name a URI must escape.
  const std::string models = Folder + "/my models";
  fs::create_directories(models);
  fs::copy(V3DS_SAMPLE_DIR, models, fs::copy_options::recursive);
  std::ofstream(models + "/broken.3ds") << "not a model";
  const std::string environment = std::string(kHeadless) + " PATH=" + Quoted(prefix + "/bin:/usr/bin:/bin");
  const auto thumbnail = [&](const std::string& Name, bool AsUri, const std::string& Output) {
    const std::string path = models + "/" + Name;
    const std::string uri = "file://" + Folder + "/my%20models/" + Name;
    // Some file managers pass the path (%i) where the entry asks for the URI.
    std::string line = exec;
    if (!AsUri && line.find("%u") != std::string::npos) line.replace(line.find("%u"), 2, "%i");
    return toolrun::Run("/bin/sh", "-c " + Quoted(FillFields(line, "128", path, uri, Output)), environment);
  };
  for (const bool asUri : {true, false}) {
    SCOPED_TRACE(asUri ? "%u" : "%i");
    const std::string out = Folder + (asUri ? "/uri.png" : "/path.png");
    const toolrun::TRun run = thumbnail("corvane.3ds", asUri, out);
    ASSERT_EQ(run.Exit, 0) << run.Error;
    TRgbaImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(out, image, error)) << error;
    EXPECT_EQ(image.Width, 128);
    EXPECT_EQ(image.Height, 128);
    // File managers draw their own background: the model is opaque, the
    // rest transparent.
    size_t opaque = 0, clear = 0;
    for (size_t i = 3; i < image.Pixels.size(); i += 4) {
      opaque += image.Pixels[i] == 255 ? 1 : 0;
      clear += image.Pixels[i] == 0 ? 1 : 0;
    }
    EXPECT_GT(static_cast<double>(opaque) / (128 * 128), 0.08);
    EXPECT_GT(static_cast<double>(clear) / (128 * 128), 0.2);
    EXPECT_EQ(image.Pixels[3], 0) << "a corner is background";
  }
  const std::string out = Folder + "/broken.png";
  const toolrun::TRun broken = thumbnail("broken.3ds", true, out);
  EXPECT_NE(broken.Exit, 0);
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Desktop, TheDebianPackageHoldsTheProgramsAndEntriesAndNamesItsDependencies) {
  const toolrun::TRun pack = toolrun::Run(V3DS_CPACK, "-G DEB --config " + Quoted(V3DS_BINARY_DIR "/CPackConfig.cmake") +
                                                         " -B " + Quoted(Folder));
  ASSERT_EQ(pack.Exit, 0) << pack.Output << pack.Error;
  std::string package;
  for (const auto& entry : fs::directory_iterator(Folder)) {
    if (entry.path().extension() == ".deb") package = entry.path().string();
  }
  ASSERT_FALSE(package.empty()) << pack.Output;
  EXPECT_EQ(fs::path(package).filename().string().rfind("viewer3ds_", 0), 0u) << package;
  const toolrun::TRun contents = toolrun::Run("dpkg-deb", "-c " + Quoted(package));
  ASSERT_EQ(contents.Exit, 0) << contents.Error;
  for (const char* file : {"./usr/bin/viewer3ds", "./usr/bin/render3ds", "./usr/bin/inspect3ds",
                           "./usr/share/applications/viewer3ds.desktop", "./usr/share/thumbnailers/viewer3ds.thumbnailer",
                           "./usr/share/icons/hicolor/256x256/apps/viewer3ds.png"}) {
    EXPECT_NE(contents.Output.find(std::string(file) + "\n"), std::string::npos) << file;
  }
  const toolrun::TRun depends = toolrun::Run("dpkg-deb", "-f " + Quoted(package) + " Depends");
  ASSERT_EQ(depends.Exit, 0) << depends.Error;
  // From dpkg-shlibdeps: the libraries the programs link; and Mesa's driver.
  for (const char* dependency : {"libsdl2-2.0-0", "libjpeg62-turbo", "libpng16-16", "libc6", "libgl1-mesa-dri"}) {
    EXPECT_NE(depends.Output.find(dependency), std::string::npos) << depends.Output;
  }
}

}  // namespace
