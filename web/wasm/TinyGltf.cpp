// tinygltf's code for the browser build (natively Debian's shared library
// holds it), with the stb pieces it calls: stb_image_write also encodes the
// converter's PNG pictures here.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
