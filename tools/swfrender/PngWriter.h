#pragma once
#include <cstdint>
#include <string>

// Writes premultiplied 0xAARRGGBB pixels as a straight-alpha RGBA PNG. False with a message.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string& error);
