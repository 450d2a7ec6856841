/* The README's C example: load each file given with the installed headless
 * library and print what it holds. */
#include <stdio.h>
#include <viewer3ds/v3ds.h>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    v3ds_scene* scene = NULL;
    v3ds_result result = v3ds_load_file(argv[i], NULL, &scene);
    if (result != v3ds_result_success) {
      fprintf(stderr, "%s: %s\n", argv[i], v3ds_result_text(result));
      status = 1;
    }
    if (scene == NULL) continue;
    size_t triangles = 0;
    for (size_t o = 0; o < scene->object_count; ++o) triangles += scene->objects[o].index_count / 3;
    printf("objects %zu materials %zu images %zu triangles %zu\n", scene->object_count, scene->material_count,
           scene->image_count, triangles);
    for (size_t m = 0; m < scene->message_count; ++m)
      fprintf(stderr, "%s: %s\n", scene->messages[m].caption, scene->messages[m].text);
    v3ds_scene_free(scene);
  }
  return status;
}
