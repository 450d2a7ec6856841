// Reading a converted .glb back (tinygltf, which also decodes its pictures)
// and checking what every consumer relies on, independently of the writer:
// indices inside their vertex arrays, no empty primitive, finite numbers,
// unit normals, position bounds equal to the data.
#pragma once

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace glbcheck {

// DecodePictures false leaves the pictures' pixels alone (faster).
inline bool Parse(const std::vector<uint8_t>& Glb, tinygltf::Model& Model, std::string& Error,
                  bool DecodePictures = true) {
  // Builds a fresh loader per call, so a no-decode image loader set here never leaks into later
  // parses.
  tinygltf::TinyGLTF loader;
  if (!DecodePictures) {
    // A loader that only returns true accepts every picture without touching its bytes, so images
    // keep no decoded pixels.
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                             int, void*) { return true; },
                          nullptr);
  }
  std::string warning;
  // Warnings are dropped; only the return value and Error report a failed parse.
  return loader.LoadBinaryFromMemory(&Model, &Error, &warning, Glb.data(), static_cast<unsigned>(Glb.size()));
}

// The accessor's elements as floats (float components) or integers.
inline std::vector<double> Values(const tinygltf::Model& Model, int Index) {
  const tinygltf::Accessor& accessor = Model.accessors.at(static_cast<size_t>(Index));
  const tinygltf::BufferView& view = Model.bufferViews.at(static_cast<size_t>(accessor.bufferView));
  const std::vector<unsigned char>& data = Model.buffers.at(static_cast<size_t>(view.buffer)).data;
  const size_t components = static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type)));
  const size_t size = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType)));
  // A zero byteStride means tightly packed elements, e.g. a float VEC3 steps 3 * 4 = 12 bytes.
  const size_t stride = view.byteStride != 0 ? view.byteStride : components * size;
  std::vector<double> values;
  const size_t base = view.byteOffset + accessor.byteOffset;
  // The end of the last element, not count * stride: with count 4 and stride 12 a VEC3 float ends
  // at base + 3 * 12 + 12 = base + 48, which must fit in the view.
  EXPECT_LE(base + (accessor.count == 0 ? 0 : (accessor.count - 1) * stride + components * size), view.byteOffset + view.byteLength);
  EXPECT_LE(view.byteOffset + view.byteLength, data.size());
  // Returns nothing rather than read past the buffer; the EXPECTs above have already recorded the
  // failure.
  if (base + (accessor.count == 0 ? 0 : (accessor.count - 1) * stride + components * size) > data.size()) return values;
  for (size_t i = 0; i < accessor.count; ++i) {
    for (size_t c = 0; c < components; ++c) {
      const unsigned char* at = data.data() + base + i * stride + c * size;
      switch (accessor.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: { float f; std::memcpy(&f, at, 4); values.push_back(f); break; }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { uint16_t u; std::memcpy(&u, at, 2); values.push_back(u); break; }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { uint32_t u; std::memcpy(&u, at, 4); values.push_back(u); break; }
        // Other component types, such as unsigned bytes, fail the test and return the values read
        // so far.
        default: ADD_FAILURE() << "unexpected component type " << accessor.componentType; return values;
      }
    }
  }
  return values;
}

// Every primitive sound; returns the triangles drawn with each material name.
inline std::map<std::string, uint64_t> ExpectSound(const tinygltf::Model& Model) {
  // Keyed by material name, with "" for primitives without a material, so primitives sharing a
  // name add up.
  std::map<std::string, uint64_t> triangles;
  for (const tinygltf::Mesh& mesh : Model.meshes) {
    EXPECT_FALSE(mesh.primitives.empty()) << mesh.name;
    for (const tinygltf::Primitive& primitive : mesh.primitives) {
      EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
      const auto position = primitive.attributes.find("POSITION");
      const auto normal = primitive.attributes.find("NORMAL");
      // A primitive missing any of the three is reported and skipped, so it adds no triangles.
      if (position == primitive.attributes.end() || normal == primitive.attributes.end() || primitive.indices < 0) {
        ADD_FAILURE() << mesh.name << ": POSITION, NORMAL and indices are all needed";
        continue;
      }
      const std::vector<double> positions = Values(Model, position->second);
      const std::vector<double> normals = Values(Model, normal->second);
      const std::vector<double> indices = Values(Model, primitive.indices);
      const size_t count = positions.size() / 3;
      EXPECT_GT(count, 0u) << mesh.name;
      EXPECT_EQ(normals.size(), positions.size()) << mesh.name;
      EXPECT_TRUE(!indices.empty() && indices.size() % 3 == 0) << mesh.name;
      const auto& accessor = Model.accessors[static_cast<size_t>(primitive.indices)];
      // The narrowest index type is required: 65534 vertices need unsigned shorts, 65535 or more
      // unsigned ints.
      EXPECT_EQ(accessor.componentType, count < 65535 ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
      for (const double index : indices) {
        // Written as a negation so that a NaN index also fails; only the first bad index is
        // reported.
        if (!(index < static_cast<double>(count))) {
          ADD_FAILURE() << mesh.name << ": index " << index << " of " << count;
          break;
        }
      }
      std::vector<double> lowest(3, INFINITY), highest(3, -INFINITY);
      for (size_t i = 0; i < positions.size(); ++i) {
        if (!std::isfinite(positions[i])) {
          ADD_FAILURE() << mesh.name << ": position component " << positions[i];
          // Returns early, so the map holds only the primitives counted before this one.
          return triangles;
        }
        lowest[i % 3] = std::min(lowest[i % 3], positions[i]);
        highest[i % 3] = std::max(highest[i % 3], positions[i]);
      }
      const auto& positionAccessor = Model.accessors[static_cast<size_t>(position->second)];
      // Exact comparison: the accessor's bounds must equal the float data widened to double, with
      // no tolerance.
      EXPECT_EQ(positionAccessor.minValues, lowest) << mesh.name;
      EXPECT_EQ(positionAccessor.maxValues, highest) << mesh.name;
      // Steps three components at a time; a trailing partial normal is ignored.
      for (size_t i = 0; i + 2 < normals.size(); i += 3) {
        const double length = std::sqrt(normals[i] * normals[i] + normals[i + 1] * normals[i + 1] + normals[i + 2] * normals[i + 2]);
        // Negated so a NaN length fails too; unit means within 1e-4 of 1.
        if (!(std::fabs(length - 1.0) < 1e-4)) {
          ADD_FAILURE() << mesh.name << ": normal of length " << length;
          break;
        }
      }
      if (const auto uv = primitive.attributes.find("TEXCOORD_0"); uv != primitive.attributes.end()) {
        const std::vector<double> uvs = Values(Model, uv->second);
        // Two coordinates per vertex: 24 vertices need 48 values.
        EXPECT_EQ(uvs.size(), count * 2) << mesh.name;
        for (const double value : uvs) {
          if (!std::isfinite(value)) {
            ADD_FAILURE() << mesh.name << ": texture coordinate " << value;
            break;
          }
        }
      }
      const std::string material = primitive.material >= 0 ? Model.materials[static_cast<size_t>(primitive.material)].name : "";
      // Three indices per triangle, so 36 indices add 12 to this material.
      triangles[material] += indices.size() / 3;
    }
  }
  return triangles;
}

}  // namespace glbcheck
