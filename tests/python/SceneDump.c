/* scenedump FILE OUT: loads FILE through the C interface with the default
 * options and writes everything the scene holds to OUT in a plain binary
 * layout (little-endian, as this machine stores it), so that the Python
 * tests can compare the module's arrays with the C interface's own. Written
 * in C to show the header is all a C program needs.
 *
 *   i32 result; u64 version
 *   u64 objects, each: str name, u64 vertices, u64 indices, u64 batches,
 *     f32 positions[3v], normals[3v], texcoords[2v], u32 indices[i],
 *     batches[b] as (i32 material, u32 first, u32 count)
 *   u64 materials, each: str name, f32 ambient[4], diffuse[4], specular[4],
 *     shininess, transparency, i32 two_sided, str texture, i32 image,
 *     u32 width, u32 height, u8 rgba[w*h*4]
 *   u64 messages, each: i32 kind, str caption, str text
 * where str is u64 length (all ones for NULL) and the bytes. */
#include <stdio.h>  /* Required for: fopen(), fwrite() */
#include <string.h> /* Required for: strlen() */

#include "viewer3ds/v3ds.h"

static void Put(FILE* out, const void* data, size_t size) {
  if (size > 0) fwrite(data, 1, size, out);
}

static void PutU64(FILE* out, uint64_t value) { Put(out, &value, sizeof value); }
static void PutI32(FILE* out, int32_t value) { Put(out, &value, sizeof value); }

static void PutString(FILE* out, const char* text) {
  if (text == NULL) {
    PutU64(out, UINT64_MAX);
    return;
  }
  PutU64(out, strlen(text));
  Put(out, text, strlen(text));
}

static void PutObject(FILE* out, const v3ds_object* object) {
  size_t b;
  PutString(out, object->name);
  PutU64(out, object->vertex_count);
  PutU64(out, object->index_count);
  PutU64(out, object->batch_count);
  Put(out, object->positions, object->vertex_count * 3 * sizeof(float));
  Put(out, object->normals, object->vertex_count * 3 * sizeof(float));
  Put(out, object->texcoords, object->vertex_count * 2 * sizeof(float));
  Put(out, object->indices, object->index_count * sizeof(uint32_t));
  for (b = 0; b < object->batch_count; ++b) {
    PutI32(out, object->batches[b].material);
    Put(out, &object->batches[b].first_index, sizeof(uint32_t));
    Put(out, &object->batches[b].index_count, sizeof(uint32_t));
  }
}

static void PutMaterial(FILE* out, const v3ds_scene* scene, const v3ds_material* material) {
  const v3ds_image* image = NULL;
  uint32_t width = 0, height = 0;
  PutString(out, material->name);
  Put(out, material->ambient, sizeof material->ambient);
  Put(out, material->diffuse, sizeof material->diffuse);
  Put(out, material->specular, sizeof material->specular);
  Put(out, &material->shininess, sizeof(float));
  Put(out, &material->transparency, sizeof(float));
  PutI32(out, material->two_sided);
  PutString(out, material->texture);
  PutI32(out, material->image);
  if (material->image >= 0 && (size_t)material->image < scene->image_count) image = &scene->images[material->image];
  if (image != NULL && image->rgba != NULL) {
    width = image->width;
    height = image->height;
  }
  Put(out, &width, sizeof width);
  Put(out, &height, sizeof height);
  if (width > 0) Put(out, image->rgba, (size_t)width * height * 4);
}

int main(int argc, char** argv) {
  v3ds_scene* scene = NULL;
  v3ds_result result;
  FILE* out;
  size_t i;
  if (argc != 3) {
    fprintf(stderr, "usage: scenedump FILE OUT\n");
    return 2;
  }
  result = v3ds_load_file(argv[1], NULL, &scene);
  out = fopen(argv[2], "wb");
  if (out == NULL) {
    perror(argv[2]);
    v3ds_scene_free(scene);
    return 1;
  }
  PutI32(out, (int32_t)result);
  PutU64(out, scene != NULL ? scene->version : 0);
  PutU64(out, scene != NULL ? scene->object_count : 0);
  for (i = 0; scene != NULL && i < scene->object_count; ++i) PutObject(out, &scene->objects[i]);
  PutU64(out, scene != NULL ? scene->material_count : 0);
  for (i = 0; scene != NULL && i < scene->material_count; ++i) PutMaterial(out, scene, &scene->materials[i]);
  PutU64(out, scene != NULL ? scene->message_count : 0);
  for (i = 0; scene != NULL && i < scene->message_count; ++i) {
    PutI32(out, (int32_t)scene->messages[i].kind);
    PutString(out, scene->messages[i].caption);
    PutString(out, scene->messages[i].text);
  }
  v3ds_scene_free(scene);
  return fclose(out) == 0 ? 0 : 1;
}
