// tinygltf's code for the browser build (natively Debian's shared library
// holds it), with stb_image_write, which also encodes the converter's PNG
// pictures here. stb_image is the library's own (v3ds/StbImage.c): tinygltf
// decodes no picture.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
