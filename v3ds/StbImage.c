/* The implementation of Debian's stb_image, for PNG, BMP and TGA maps only:
 * the library reads pictures from memory, so no file functions, and the
 * other formats stay out of a decoder that reads untrusted files. BMP's RLE
 * compressions, which stb does not read, have a decoder of their own
 * (BmpRle.cpp). */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb_image.h>
