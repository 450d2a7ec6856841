/* viewer3ds: read a 3D Studio mesh file (.3ds) into plain data, with no
 * window, no OpenGL context and no process-wide state.
 *
 *   v3ds_scene* scene = NULL;
 *   if (v3ds_load_file("ship.3ds", NULL, &scene) == v3ds_result_success) {
 *     for (size_t i = 0; i < scene->object_count; ++i) draw(&scene->objects[i]);
 *     v3ds_scene_free(scene);
 *   }
 *
 * Input is untrusted: whatever the bytes of the model or of its maps, a load
 * returns a result code and messages; it prints nothing, reads and writes
 * nothing out of bounds and never lets an exception out. Loads share no
 * state: any number may run at once on different threads. A scene is
 * read-only after the load and may be read from any thread; everything it
 * points to lives until v3ds_scene_free.
 *
 * Geometry is given as the viewer draws it: Y up (the file's Z up turned),
 * faces grouped into batches by material, a vertex repeated where its
 * corners need other normals (smoothing groups, flat faces). */
#ifndef VIEWER3DS_V3DS_H
#define VIEWER3DS_V3DS_H

#include <stddef.h> /* size_t */
#include <stdint.h> /* uint8_t, uint32_t, uint64_t, int32_t */

#ifdef __cplusplus
extern "C" {
#endif

typedef enum v3ds_result {
  v3ds_result_success = 0,
  v3ds_result_invalid_argument = 1, /* a NULL pointer where one is needed, bad options */
  v3ds_result_file_not_found = 2,   /* the model file cannot be opened (or is no regular file) */
  v3ds_result_io_error = 3,         /* the model file could not be read */
  v3ds_result_not_3ds = 4,          /* the bytes do not start with a 3DS main chunk */
  v3ds_result_too_large = 5,        /* past what the library reads (2 GiB and more) */
  v3ds_result_out_of_memory = 6
} v3ds_result;

typedef enum v3ds_message_kind {
  v3ds_message_error = 0,   /* something of the file was left out */
  v3ds_message_warning = 1, /* read, but not as the file says (a map not found...) */
  v3ds_message_info = 2
} v3ds_message_kind;

typedef struct v3ds_message {
  v3ds_message_kind kind;
  const char* caption; /* the box caption the viewer would show, e.g. "Error" */
  const char* text;    /* the whole message */
  const char* subject; /* the file or map it concerns; "" when none */
} v3ds_message;

/* A texture map as the file names it and as it was decoded. */
typedef struct v3ds_image {
  const char* name;     /* the name inside the file */
  const char* path;     /* where it was found (a path, or the key of a supplied map); "" when not found */
  uint32_t width;       /* 0 when the picture was not decoded */
  uint32_t height;
  const uint8_t* rgba;  /* width * height * 4 bytes, rows from the top of the picture down; NULL when not decoded */
  const uint8_t* encoded; /* the map's own bytes when it is a JPEG (kept for writers); else NULL */
  size_t encoded_size;
  const char* mime_type; /* of the map's own bytes: "image/jpeg", "image/png", "image/bmp", "image/x-tga", or "" */
} v3ds_image;

/* A texture map's parameters as stored. */
typedef struct v3ds_map_transform {
  uint16_t tiling; /* the map's tiling flags */
  float u_scale, v_scale, u_offset, v_offset;
  float rotation; /* degrees */
} v3ds_map_transform;

typedef struct v3ds_material {
  const char* name;
  float ambient[4]; /* RGBA, 0..1 */
  float diffuse[4];
  float specular[4];
  float shininess;    /* OpenGL specular exponent, 0..128 */
  float transparency; /* 0 opaque .. 1 fully transparent */
  int two_sided;
  const char* texture; /* the texture map's name inside the file, NULL without one */
  int32_t image;       /* index into scene->images, -1 when none */
  int has_map;         /* a texture map chunk was present: map holds its parameters */
  v3ds_map_transform map;
} v3ds_material;

/* More of a material: scene->material_extras[i] belongs to materials[i]. Kept
 * apart so that v3ds_material keeps its size (code built against an earlier
 * header steps through scene->materials by that size). */
typedef struct v3ds_material_extras {
  /* The opacity map (white opaque, black clear) and the self-illumination. */
  const char* opacity_texture; /* the opacity map's name inside the file, NULL without one */
  int32_t opacity_image;       /* index into scene->images, -1 when none */
  v3ds_map_transform opacity_map; /* its parameters as stored */
  int has_self_illum;          /* the material gives a self-illumination percentage */
  float self_illum;            /* percent, 0..100: how much of its diffuse colour the material emits */
} v3ds_material_extras;

/* A map of a material: its name, its picture and its parameters. */
typedef struct v3ds_map_ref {
  const char* texture;    /* the map's name inside the file, NULL without one */
  int32_t image;          /* index into scene->images, -1 when none */
  v3ds_map_transform map; /* its parameters as stored */
} v3ds_map_ref;

typedef struct v3ds_batch {
  int32_t material;     /* index into scene->materials, -1 for the default material */
  uint32_t first_index; /* range in the object's indices, three per triangle */
  uint32_t index_count;
} v3ds_batch;

typedef struct v3ds_object {
  const char* name;
  size_t vertex_count;
  const float* positions; /* 3 floats a vertex, Y up */
  const float* normals;   /* 3 floats a vertex, unit length */
  const float* texcoords; /* 2 floats a vertex, (0, 0) where the file has none */
  size_t index_count;
  const uint32_t* indices; /* three per triangle, grouped by batch */
  size_t batch_count;
  const v3ds_batch* batches; /* opaque batches first, then transparent ones */
} v3ds_object;

/* A node of the file's keyframer, which places objects, cameras and lights
 * and animates them. */
typedef enum v3ds_node_type {
  v3ds_node_object = 0, /* places the object it names, or nothing when the file lacks it */
  v3ds_node_dummy = 1,  /* "$$$DUMMY": carries its children, draws nothing */
  v3ds_node_camera = 2,
  v3ds_node_camera_target = 3,
  v3ds_node_light = 4,
  v3ds_node_light_target = 5,
  v3ds_node_spot = 6,
  v3ds_node_ambient = 7
} v3ds_node_type;

typedef struct v3ds_node {
  const char* name;     /* the object, camera or light it places */
  const char* instance; /* the instance name; "" without one */
  v3ds_node_type type;
  uint16_t id;
  int32_t parent;   /* index into scene->nodes, -1 at the root */
  int32_t object;   /* index into scene->objects it draws, -1 for none */
  float pivot[3];   /* file axes (Z up) */
} v3ds_node;

typedef struct v3ds_camera {
  const char* name;
  float position[3], target[3]; /* Y up, like the positions */
  float roll;                   /* degrees */
  float lens;                   /* millimetres */
  float fov;                    /* degrees, as 3D Studio gives it */
  int has_ranges;
  float near_range, far_range;
} v3ds_camera;

typedef struct v3ds_light {
  const char* name;
  int spot;
  float position[3]; /* Y up */
  float color[3];
  int off;
  float multiplier;
  int attenuation;
  float inner_range, outer_range;
  float target[3]; /* spots: Y up */
  float hotspot, falloff, roll; /* degrees */
} v3ds_light;

/* Where an object is drawn at a frame: its positions through matrix (column
 * major, Y up in and out). */
typedef struct v3ds_placement {
  int32_t object;
  int32_t node; /* -1 for an object no node names, drawn as stored */
  float matrix[16];
} v3ds_placement;

typedef struct v3ds_scene {
  uint32_t version; /* the file's version chunk; 0 when it has none */
  size_t object_count;
  const v3ds_object* objects;
  size_t material_count;
  const v3ds_material* materials;
  size_t image_count;
  const v3ds_image* images;
  size_t message_count;
  const v3ds_message* messages; /* in the order they arose */
  /* The author's scene: nodes in file order, the frame range, cameras and
     lights at the first frame, colours and the master scale. */
  int has_keyframer;
  size_t node_count;
  const v3ds_node* nodes;
  int32_t first_frame, last_frame;
  size_t camera_count;
  const v3ds_camera* cameras;
  size_t light_count;
  const v3ds_light* lights;
  int has_ambient;
  float ambient[3];
  int has_background, use_background;
  float background[3];
  float master_scale;
  const v3ds_material_extras* material_extras; /* material_count entries, as materials */
  /* material_count entries, as materials: each one's self-illumination map
     (the picture of the light the material gives off itself). */
  const v3ds_map_ref* self_illum_maps;
  /* Fields may be added after these in later versions; the library allocates
     every scene, so code built against this header keeps working. */
} v3ds_scene;

/* A map's bytes supplied by the caller, for loads from memory (archives,
 * browsers, object stores). */
typedef struct v3ds_map_entry {
  const char* name; /* matched to names inside the file as the tools match files:
                       backslashes as slashes, then any letter case when unique */
  const void* data;
  size_t size;
} v3ds_map_entry;

/* Asked for a map that maps[] does not hold: set *data and *size and return
 * 1, or return 0 for "not found". The bytes must stay valid until the load
 * returns. Called on the loading thread only. */
typedef int (*v3ds_read_map)(void* user, const char* name, const void** data, size_t* size);

typedef struct v3ds_options {
  /* Folders searched for maps after the model's own folder (file loads). */
  const char* const* map_folders;
  size_t map_folder_count;
  /* Names inside the file open nothing outside the model's folder and the
     map folders (absolute names, "..", links that lead out). Default 1. */
  int confine;
  /* Bound on the bytes all decoded pictures of one load may take; a picture
     past it is not decoded, with a message. Default 1 GiB. */
  uint64_t image_budget;
  /* 0: no picture is decoded (names, and JPEG bytes, are still kept). Default 1. */
  int decode_images;
  /* Maps supplied in memory, looked up before the disk and the callback. */
  const v3ds_map_entry* maps;
  size_t map_count;
  v3ds_read_map read_map;
  void* read_map_user;
  /* For loads from memory: the name messages give the model. Default "model.3ds". */
  const char* name;
} v3ds_options;

/* Fills options with the defaults. */
void v3ds_options_init(v3ds_options* options);

/* Loads a file; its relative map names are looked for in its own folder,
 * then in options->map_folders. options may be NULL for the defaults. On
 * success *out holds a scene to free with v3ds_scene_free. On failure *out
 * holds a scene without objects whose messages say why (free it too), or
 * NULL when not even that could be made. A file that holds nothing to draw
 * is a success with object_count 0: callers decide what that means. */
v3ds_result v3ds_load_file(const char* path, const v3ds_options* options, v3ds_scene** out);

/* Loads from bytes in memory (copied as needed; data may be freed after the
 * call). Maps come from options->maps and options->read_map only; the disk
 * is not touched. */
v3ds_result v3ds_load_memory(const void* data, size_t size, const v3ds_options* options, v3ds_scene** out);

/* Frees a scene and everything it points to; NULL is ignored. */
void v3ds_scene_free(v3ds_scene* scene);

/* The pose at frame: 16 floats a node into matrices (room for
 * 16 * scene->node_count), column major, Y up: where each node draws its
 * object's positions. Returns v3ds_result_invalid_argument for NULL pointers. */
v3ds_result v3ds_scene_pose(const v3ds_scene* scene, float frame, float* matrices);

/* Each node's own transform at frame, relative to its parent: 10 floats a
 * node into trs (room for 10 * scene->node_count), Y up: translation (3),
 * rotation quaternion x, y, z, w (4), scale (3). A node's pose matrix is its
 * parent's world matrix times T R S of these (the root's parent is the
 * identity), times its offset (v3ds_scene_node_offsets). */
v3ds_result v3ds_scene_local_pose(const v3ds_scene* scene, float frame, float* trs);

/* What no frame changes of each node's pose: T(-pivot) times the inverse of
 * its object's local axes (T(-pivot) alone without an object); 16 floats a
 * node into matrices, column major, Y up. */
v3ds_result v3ds_scene_node_offsets(const v3ds_scene* scene, float* matrices);

/* What to draw at frame: every object node whose object exists and that is
 * not hidden (instances once each), then the objects no node names, as
 * stored. Writes at most capacity placements to out (which may be NULL when
 * capacity is 0) and returns how many there are. */
size_t v3ds_scene_placements(const v3ds_scene* scene, float frame, v3ds_placement* out, size_t capacity);

/* What some frame of the range draws, placed at the first frame: as
 * v3ds_scene_placements at scene->first_frame, but an object node is left
 * out only when its hide track hides it at every frame of the range. For
 * writers of the whole animation. Same out, capacity and result. */
size_t v3ds_scene_placements_shown(const v3ds_scene* scene, v3ds_placement* out, size_t capacity);

/* Cameras and lights moved by their nodes at frame: writes at most capacity
 * (scene->camera_count, scene->light_count hold them all) and returns how
 * many there are. Their names point into the scene. */
size_t v3ds_scene_cameras_at(const v3ds_scene* scene, float frame, v3ds_camera* out, size_t capacity);
size_t v3ds_scene_lights_at(const v3ds_scene* scene, float frame, v3ds_light* out, size_t capacity);

/* A short English text for a result code; never NULL. */
const char* v3ds_result_text(v3ds_result result);

#ifdef __cplusplus
}
#endif

#endif /* VIEWER3DS_V3DS_H */
