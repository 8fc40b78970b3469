/*
 * Encodes the picture fully in memory before touching the disk, so a failed encode returns false
 * without opening or truncating `path`.
 */
#include "platform/png_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <fcntl.h>

#include "storage/regular_file.h"

bool SavePng(const QImage &image, const std::string &path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return WriteRegularFile(path, O_TRUNC, bytes.constData(), static_cast<size_t>(bytes.size()));
}
