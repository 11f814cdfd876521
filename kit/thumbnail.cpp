#include "kit/thumbnail.h"

#include "io/codepage.h"
#include "io/safefile.h"
#include "kit/gifimage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// How much of the reduction the filter keeps for itself, at least. Twice
// is enough for 1- to 3-pixel stripes; 5-pixel stripes beat against
// libjpeg's 1/8 reduction unless it is four times.
constexpr int ResidualAtLeast = 4;

// The weights of a Lanczos filter (three lobes, stretched by the reduction)
// from `from` samples down to `to`. A box that averages what each output
// sample covers still lets fine stripes through as bands (its response has
// side lobes); this one, as careful resizers use, does not.
struct Taps
{
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> lanczosTaps(int from, int to)
{
    constexpr double Lobes = 3;
    const auto sinc = [](double x) {
        if (std::abs(x) < 1e-9)
            return 1.0;
        const double px = 3.14159265358979323846 * x;
        return std::sin(px) / px;
    };
    const double step = double(from) / to;
    const double support = Lobes * std::max(1.0, step);
    std::vector<Taps> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * step - 0.5;
        const int first = std::max(0, int(std::ceil(centre - support)));
        const int last = std::min(from - 1, int(std::floor(centre + support)));
        Taps &t = taps[static_cast<size_t>(i)];
        t.first = first;
        double total = 0;
        for (int j = first; j <= last; ++j) {
            const double x = (j - centre) / std::max(1.0, step);
            const double w = std::abs(x) < Lobes ? sinc(x) * sinc(x / Lobes) : 0;
            t.weights.push_back(float(w));
            total += w;
        }
        for (float &w : t.weights)
            w = float(w / total);
    }
    return taps;
}

// `image` reduced to `size` by the filter, one direction at a time: down
// first, where each output row is a weighted sum of whole input rows (long
// runs of bytes the compiler does a vector at a time), then across the few
// rows left.
QImage filteredReduced(const QImage &image, QSize size)
{
    const QImage in = image.convertToFormat(QImage::Format_RGB32);
    const int w = in.width(), h = in.height();
    const auto across = lanczosTaps(w, size.width()), down = lanczosTaps(h, size.height());
    QImage result(size, QImage::Format_RGB32);
    // One row of the reduced height, full width: the four bytes of each
    // pixel (blue, green, red, unused) as floats.
    std::vector<float> row(size_t(w) * 4);
    const auto level = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };
    for (int y = 0; y < size.height(); ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const Taps &t = down[size_t(y)];
        float *const sum = row.data();
        const size_t n = row.size();
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const uchar *const bytes = in.constScanLine(t.first + int(k));
            const float weight = t.weights[k];
            for (size_t i = 0; i < n; ++i)
                sum[i] += weight * bytes[i];
        }
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const Taps &a = across[size_t(x)];
            const float *p = sum + size_t(a.first) * 4;
            float blue = 0, green = 0, red = 0;
            for (size_t k = 0; k < a.weights.size(); ++k, p += 4) {
                blue += a.weights[k] * p[0];
                green += a.weights[k] * p[1];
                red += a.weights[k] * p[2];
            }
            line[x] = qRgb(level(red), level(green), level(blue));
        }
    }
    return result;
}

} // namespace

QImage thumbnailOf(const QString &source, QSize size)
{
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    if (!stored.isValid())
        throw std::runtime_error("\"" + source.toStdString() + "\" cannot be read as a picture: " +
                                 reader.errorString().toStdString());
    // The scaled size is of the picture as stored, before it is turned upright.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    const double scale =
        std::max(double(size.width()) / upright.width(), double(size.height()) / upright.height());
    // The picture, scaled just enough to fill `size`.
    const QSize filled(std::max(size.width(), int(std::ceil(upright.width() * scale))),
                       std::max(size.height(), int(std::ceil(upright.height() * scale))));
    // Decoded as small as libjpeg makes it while decoding (by a power of
    // two, cheap) while keeping at least twice the size to fill, asked for
    // exactly so that no other scaling comes between; the filter takes the
    // rest. At its strongest libjpeg keeps only each block's mean, which
    // beats against fine stripes unless the filter after it has room.
    int shrink = 1;
    while (shrink < 8 && upright.width() / (shrink * 2) >= ResidualAtLeast * filled.width() &&
           upright.height() / (shrink * 2) >= ResidualAtLeast * filled.height())
        shrink *= 2;
    if (shrink > 1) {
        const QSize decoded((stored.width() + shrink - 1) / shrink,
                            (stored.height() + shrink - 1) / shrink);
        reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("\"" + source.toStdString() + "\" cannot be read as a picture: " +
                                 reader.errorString().toStdString());
    if (image.width() > filled.width() || image.height() > filled.height())
        image = filteredReduced(image, filled);
    else if (image.size() != size &&
             (image.width() < size.width() || image.height() < size.height()))
        image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint corner((image.width() - size.width()) / 2, (image.height() - size.height()) / 2);
    return image.copy(QRect(corner, size)).convertToFormat(QImage::Format_RGB32);
}

std::string pictureFileBytes(const QImage &image, const QString &fileName, int jpegQuality)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("gif"))
        return gifBytes(image);
    const char *format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
                                 suffix == QLatin1String("jpe")
                             ? "jpeg"
                         : suffix == QLatin1String("png") ? "png"
                         : suffix == QLatin1String("bmp") ? "bmp"
                                                          : nullptr;
    if (!format)
        throw std::runtime_error("No picture is written as ." + suffix.toStdString() +
                                 ": name the small picture .jpg, .png or .gif");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (std::string_view(format) == "jpeg") {
        writer.setQuality(jpegQuality);
        writer.setOptimizedWrite(true);
    }
    if (!writer.write(image))
        throw std::runtime_error("The picture cannot be written as " + std::string(format) + ": " +
                                 writer.errorString().toStdString());
    return bytes.toStdString();
}

bool makeThumbnail(const std::string &source, const std::string &target, int jpegQuality,
                   bool replace)
{
    const QImage image = thumbnailOf(QFile::decodeName(osPath(source).c_str()));
    const std::string bytes = pictureFileBytes(image, fromAnsi(target), jpegQuality);
    SafeFile file(target);
    file.write(bytes);
    if (!replace)
        return file.commitNew();
    file.commit();
    return true;
}
