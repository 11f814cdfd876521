#pragma once

#include <QImage>
#include <QSize>

#include <string>

// The size the review pages show a small picture at.
inline constexpr int ThumbnailWidth = 200;
inline constexpr int ThumbnailHeight = 150;

// A picture at exactly `size`, filling it and centred (the overflow cropped),
// upright as the original's orientation (EXIF) says. The picture is scaled
// while it is decoded, which lets libjpeg do the first reduction by averaging
// blocks (no moiré on fine stripes, and a fraction of a full decode's time),
// and smoothly for the rest. Throws std::runtime_error naming the file when it
// cannot be read as a picture.
QImage thumbnailOf(const QString &source, QSize size = {ThumbnailWidth, ThumbnailHeight});

// The bytes of `image` as a file of the format `fileName`'s extension names
// (JPEG at `jpegQuality`, PNG, GIF, BMP). Throws std::runtime_error for an
// extension no picture is written as.
std::string pictureFileBytes(const QImage &image, const QString &fileName, int jpegQuality);

// Makes the thumbnail of the picture `source` at `target` (8-bit paths, as the
// form holds them), in the format its extension names; never over a file that
// is there unless `replace`. Returns false, writing nothing, when `target`
// exists and is kept. Throws IoError or std::runtime_error naming the file.
bool makeThumbnail(const std::string &source, const std::string &target, int jpegQuality = 85,
                   bool replace = false);
