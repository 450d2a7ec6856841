/* The C interface from a C compiler (C99, pedantic): loads the files given
 * and prints their counts, and checks the arguments the interface refuses.
 * Exit status 0 when every file loads. */
#include <stdio.h>
#include <string.h>

#include <viewer3ds/v3ds.h>

/* Returns 1 after naming the failed check on stderr and 0 when it holds, so main can add the
   results up into a failure count. */
static int Check(int Condition, const char* What) {
  if (!Condition) fprintf(stderr, "failed: %s\n", What);
  return Condition ? 0 : 1;
}

int main(int argc, char** argv) {
  int failures = 0;
  v3ds_scene* scene = NULL;
  v3ds_options options;
  static const unsigned char notAModel[] = {1, 2, 3, 4, 5, 6, 7, 8};
  int i;

  v3ds_options_init(&options);
  failures += Check(options.confine == 1 && options.decode_images == 1, "defaults");
  failures += Check(options.image_budget == ((uint64_t)1 << 30), "default budget");
  /* scene starts as NULL, and the check also expects it to stay NULL after a refused call. */
  failures += Check(v3ds_load_file(NULL, NULL, &scene) == v3ds_result_invalid_argument && scene == NULL, "NULL path");
  failures += Check(v3ds_load_memory(NULL, 4, NULL, &scene) == v3ds_result_invalid_argument, "NULL data");
  failures += Check(v3ds_load_memory(notAModel, sizeof notAModel, NULL, NULL) == v3ds_result_invalid_argument, "NULL out");
  /* Eight bytes with no main chunk give not_3ds, yet a scene still comes back: the next check
     expects it to have no objects and exactly one message. */
  failures += Check(v3ds_load_memory(notAModel, sizeof notAModel, &options, &scene) == v3ds_result_not_3ds, "not 3ds");
  failures += Check(scene != NULL && scene->object_count == 0 && scene->message_count == 1, "failure scene");
  if (scene != NULL) failures += Check(strlen(scene->messages[0].text) > 0, "failure message");
  v3ds_scene_free(scene);
  /* Freeing NULL is part of what the test calls, so a NULL from a refused load can be passed on
     without a check. */
  v3ds_scene_free(NULL);
  failures += Check(strcmp(v3ds_result_text(v3ds_result_success), "success") == 0, "result text");
  /* A code outside the enumeration must still give some text, never NULL. */
  failures += Check(v3ds_result_text((v3ds_result)99) != NULL, "unknown result text");

  for (i = 1; i < argc; ++i) {
    size_t o, vertices = 0, triangles = 0;
    v3ds_result result = v3ds_load_file(argv[i], NULL, &scene);
    failures += Check(result == v3ds_result_success, argv[i]);
    /* A failed load is counted but still printed when a scene came back; only a NULL scene is
       skipped. */
    if (scene == NULL) continue;
    for (o = 0; o < scene->object_count; ++o) {
      vertices += scene->objects[o].vertex_count;
      /* Each triangle takes three indices: for example, 6 indices count as 2 triangles. */
      triangles += scene->objects[o].index_count / 3;
    }
    printf("%s: objects %zu materials %zu images %zu vertices %zu triangles %zu messages %zu\n", argv[i],
           scene->object_count, scene->material_count, scene->image_count, vertices, triangles, scene->message_count);
    v3ds_scene_free(scene);
  }
  /* Exit status 1 if any check, argument check or file load failed. */
  return failures == 0 ? 0 : 1;
}
