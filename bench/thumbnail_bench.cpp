// A thumbnail of a 4000 x 3000 JPEG, scaled while decoding, against loading
// the whole picture with QImage and scaling it smoothly: side by side, so
// their ratio is the figure.

#include "kit/thumbnail.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

// A picture with a photograph's mix of smooth areas and fine detail.
QString photo()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    if (!QFile::exists(path)) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        // Smooth shading with a little sensor noise, and some sharp edges:
        // some 3 MB at quality 90, as a 12-megapixel photograph.
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random.bounded(18));
                const int edge = ((x / 250) + (y / 190)) % 2 ? 40 : 0;
                line[x] = qRgb(std::min(255, x / 20 + edge + noise), std::min(255, y / 15 + noise),
                               std::min(255, (x + y) / 30 + edge));
            }
        }
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        writer.write(image);
        std::printf("picture: 4000 x 3000, %lld bytes\n", QFileInfo(path).size());
    }
    return path;
}

void BM_ThumbnailScaledWhileDecoding(benchmark::State &state)
{
    const QString path = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(thumbnailOf(path));
}
BENCHMARK(BM_ThumbnailScaledWhileDecoding)->Unit(benchmark::kMillisecond);

void BM_WholePictureScaledSmoothly(benchmark::State &state)
{
    const QString path = photo();
    for (auto _ : state) {
        const QImage whole(path);
        benchmark::DoNotOptimize(
            whole.scaled(200, 150, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
}
BENCHMARK(BM_WholePictureScaledSmoothly)->Unit(benchmark::kMillisecond);

} // namespace
