// Writing a picture as a PNG file through the same open as every other file the program writes.
#pragma once
#include <string>

class QImage;

// False when `path` is not a regular file (a FIFO there is refused at once) or does not get it all.
bool SavePng(const QImage &image, const std::string &path);
