// The shown picture (704 x 480, the palette applied) as a PNG file.
#include "platform/png_file.h"
#include "platform/window.h"
#include "video/palette.h"
#include <QImage>
#include <vector>

bool SaveScreenshotPng(const std::string &path) {
    std::vector<uint8_t> rgb(ScreenshotWidth * ScreenshotHeight * 3);
    WriteScreenRgb(rgb.data());
    QImage image(rgb.data(), ScreenshotWidth, ScreenshotHeight, ScreenshotWidth * 3, QImage::Format_RGB888);
    return SavePng(image, path);
}
