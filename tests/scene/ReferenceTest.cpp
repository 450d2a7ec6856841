// Real .3ds files written by other programs (Debian's assimp-testmodels,
// s3d-data and glmark2-data, whose files start their editor chunk with a
// material or an object), read by the loader in an authored load and by Debian's lib3ds:
// every object lib3ds finds, and every face's
// material and smoothing bits, vertex and face counts and local axes must
// agree, and every corner normal must equal a computation made here from
// scratch.
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SceneFixtures.h"

namespace {

using namespace scenefixtures;
namespace fs = std::filesystem;

std::vector<std::string> FilesFromOtherPrograms() {
  std::vector<std::string> files;
  for (const char* folder : {"/usr/share/assimp/models/3DS", "/usr/share/s3d/objs", "/usr/share/glmark2/models"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      std::string extension = entry.path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
      if (extension == ".3ds") files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Corner normals computed from the definition: the corner of face f at
// vertex index v sums the counter-clockwise normals of every face naming v
// that shares a smoothing bit with f (all faces, without a smoothing chunk);
// a face without bits is flat. Corners whose sum nearly cancels are marked
// as not comparable.
struct TExpectedCorner {
  TDouble3 Normal;
  bool Comparable = false;
};

std::vector<TExpectedCorner> ExpectedCorners(const T3DObject& Object, const std::vector<uint32_t>& Smoothing,
                                             bool HasSmoothing) {
  const size_t faceCount = Object.Faces.size();
  std::vector<TDouble3> normals(faceCount);
  std::vector<std::vector<size_t>> facesOf(Object.Vertices.size());
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = Object.Faces[f];
    if (!Object.FaceInRange(face)) continue;
    normals[f] = FaceNormal(Object.Vertices[face.A], Object.Vertices[face.B], Object.Vertices[face.C]);
    std::vector<uint32_t> named = {face.A, face.B, face.C};
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (const uint32_t v : named) facesOf[v].push_back(f);
  }
  std::vector<TExpectedCorner> corners(faceCount * 3);
  for (size_t f = 0; f < faceCount; ++f) {
    const TFace3& face = Object.Faces[f];
    if (!Object.FaceInRange(face)) continue;
    const uint32_t bits = HasSmoothing ? Smoothing[f] : ~0u;
    const uint32_t named[3] = {face.A, face.B, face.C};
    for (size_t k = 0; k < 3; ++k) {
      TDouble3 sum;
      double magnitude = 0;
      for (const size_t g : facesOf[named[k]]) {
        const bool joins = bits == 0 ? g == f : ((HasSmoothing ? Smoothing[g] : ~0u) & bits) != 0;
        if (!joins) continue;
        sum = {sum.X + normals[g].X, sum.Y + normals[g].Y, sum.Z + normals[g].Z};
        magnitude += Length(normals[g]);
      }
      corners[f * 3 + k] = {Unit(sum), Length(sum) > 1e-3 * magnitude && magnitude > 0};
    }
  }
  return corners;
}

int MaterialIndex(const TAuthoredScene& Scene, const std::string& Name) {
  for (size_t i = 0; i < Scene.Materials.size(); ++i) {
    if (Scene.Materials[i].Name == Name) return static_cast<int>(i);
  }
  return -1;
}

// Files from the disk; the boxes of texture maps that are not there are kept
// from the screen.
class RealFiles : public ::testing::Test {
 protected:
  TMessageRecorder Messages;
};

TEST_F(RealFiles, FaceMaterialsSmoothingAndNormalsAgreeWithLib3dsAndTheDefinition) {
  const std::vector<std::string> files = FilesFromOtherPrograms();
  if (files.empty()) GTEST_SKIP() << "no real .3ds files installed";
  size_t facesCompared = 0, cornersCompared = 0, multiMaterialObjects = 0;
  std::vector<std::string> meshesNotLoaded;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    T3DModel model;
    model.AuthoredLoad = true;
    const std::unique_ptr<Lib3dsFile, void (*)(Lib3dsFile*)> file(lib3ds_file_load(path.c_str()), lib3ds_file_free);
    ASSERT_NE(file, nullptr);
    Lib3dsFile* reference = file.get();
    ASSERT_TRUE(model.LoadFromFile(path));
    const TAuthoredScene scene = TAuthoredScene::Build(model);
    std::vector<bool> matched(scene.Objects.size(), false);
    for (Lib3dsMesh* mesh = reference->meshes; mesh != nullptr; mesh = mesh->next) {
      SCOPED_TRACE(mesh->name);
      size_t at = 0;
      while (at < scene.Objects.size() && (matched[at] || scene.Objects[at].Source->Name != mesh->name)) ++at;
      if (at == scene.Objects.size()) {
        meshesNotLoaded.push_back(path + ": " + mesh->name);
        continue;
      }
      matched[at] = true;
      const TSceneObject& object = scene.Objects[at];
      const T3DObject& source = *object.Source;
      ASSERT_EQ(source.Faces.size(), mesh->faces);
      ASSERT_EQ(source.Vertices.size(), mesh->points);
      for (size_t v = 0; v < mesh->points; ++v) {
        EXPECT_EQ(source.Vertices[v].X, mesh->pointL[v].pos[0]);
        EXPECT_EQ(source.Vertices[v].Y, mesh->pointL[v].pos[2]);
        EXPECT_EQ(source.Vertices[v].Z, -mesh->pointL[v].pos[1]);
      }
      if (source.HasLocalAxes) {
        for (int i = 0; i < 4; ++i) {
          for (int j = 0; j < 3; ++j) EXPECT_EQ(source.LocalAxes[static_cast<size_t>(i * 4 + j)], mesh->matrix[i][j]);
        }
      }
      std::vector<bool> materialsSeen(scene.Materials.size() + 1, false);
      for (size_t f = 0; f < mesh->faces; ++f) {
        const Lib3dsFace& face = mesh->faceL[f];
        ASSERT_EQ(source.Faces[f].A, face.points[0]);
        ASSERT_EQ(source.Faces[f].B, face.points[1]);
        ASSERT_EQ(source.Faces[f].C, face.points[2]);
        EXPECT_EQ(object.Smoothing[f], face.smoothing) << "face " << f;
        const int wanted = face.material[0] == '\0' ? -1 : MaterialIndex(scene, face.material);
        EXPECT_EQ(object.FaceMaterial[f], wanted) << "face " << f << " of material \"" << face.material << "\"";
        materialsSeen[static_cast<size_t>(object.FaceMaterial[f] + 1)] = true;
        ++facesCompared;
      }
      if (std::count(materialsSeen.begin(), materialsSeen.end(), true) > 1) ++multiMaterialObjects;
      const std::vector<TExpectedCorner> expected = ExpectedCorners(source, object.Smoothing, object.HasSmoothing);
      for (size_t c = 0; c < expected.size(); ++c) {
        if (!expected[c].Comparable) continue;
        EXPECT_TRUE(NearVec(object.CornerNormal(c / 3, c % 3), expected[c].Normal, 1e-4)) << "corner " << c;
        ++cornersCompared;
      }
    }
    for (Lib3dsMaterial* material = reference->materials; material != nullptr; material = material->next) {
      const int index = MaterialIndex(scene, material->name);
      ASSERT_GE(index, 0) << material->name;
      EXPECT_EQ(scene.Materials[static_cast<size_t>(index)].TwoSided, material->two_sided != 0) << material->name;
    }
  }
  EXPECT_TRUE(meshesNotLoaded.empty()) << meshesNotLoaded.front();
  EXPECT_GT(facesCompared, 1000u);
  EXPECT_GT(cornersCompared, 3000u);
  EXPECT_GT(multiMaterialObjects, 0u) << "the files hold objects of several materials";
}

// s3d-data's s3d_sf_net.3ds keeps its only mesh first in its editor chunk,
// with no mesh version before it: the fixed viewer's load consumes it unread,
// an authored load reads it.
TEST_F(RealFiles, AnObjectFirstInTheEditorIsReadByAnAuthoredLoadOnly) {
  const std::string path = "/usr/share/s3d/objs/s3d_sf_net.3ds";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is missing: install s3d-data";
  T3DModel fixed, authored;
  authored.AuthoredLoad = true;
  ASSERT_TRUE(fixed.LoadFromFile(path));
  ASSERT_TRUE(authored.LoadFromFile(path));
  EXPECT_EQ(fixed.ObjectCount(), 0);
  ASSERT_EQ(authored.ObjectCount(), 1);
  EXPECT_GT(authored.Objects(0)->FaceCount, 0);
}

}  // namespace
