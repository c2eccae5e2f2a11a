// tinygltf's implementation, built with the program's own flags (and a fuzz build's sanitizers)
// and the options that scene/CMakeLists.txt gives every file that includes it. Its writers use
// std::ofstream even without its file functions, and the header then leaves <fstream> out.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
