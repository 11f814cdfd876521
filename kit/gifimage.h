#pragma once

#include <string>

class QImage;

// The image as a GIF file (GIF89a, one frame, no transparency). Qt reads GIF
// but cannot write it. An image of more than 256 colours is reduced to the 256
// that stand for it best (median cut), each pixel taking the nearest; the
// kit's drawings are few flat colours and their smoothed edges, which this
// keeps without dithering noise. std::runtime_error when giflib fails.
std::string gifBytes(const QImage &image);
