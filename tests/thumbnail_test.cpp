// Thumbnails made from the large picture: size, orientation, no moiré, and
// never a file of the reviewer's replaced.

#include "testsupport.h"

#include "io/codepage.h"
#include "kit/thumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string jpegOf(const QImage &image, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes.toStdString();
}

// The JPEG with an EXIF block saying how to turn it upright (6: a quarter
// turn clockwise), as a camera held on its side writes it.
std::string withOrientation(const std::string &jpeg, char orientation)
{
    const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +
                             std::string("\x12\x01\x03\0\x01\0\0\0", 8) + orientation +
                             std::string("\0\0\0", 3) + std::string("\0\0\0\0", 4);
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const size_t length = payload.size() + 2;
    const std::string app1 =
        std::string("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

QImage halves(int width, int height, QColor first, QColor second)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? first : second);
    return image;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(Thumbnail, isExactlyThePageSizeFilledAndCentred)
{
    TempFolder dir;
    // Wide: the sides are cropped. Left third red, the rest blue.
    QImage wide(1200, 300, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            wide.setPixelColor(x, y, Qt::red);
    writeBytes(dir.file("wide.jpg"), jpegOf(wide));
    ASSERT_TRUE(makeThumbnail(dir.file("wide.jpg"), dir.file("wide-small.png")));
    const QImage small(fromAnsi(dir.file("wide-small.png")));
    EXPECT_EQ(small.size(), QSize(200, 150));
    // 600 x 150 scaled, its middle 200 kept: the red third is cut away.
    EXPECT_TRUE(near(small.pixelColor(5, 75), Qt::blue));
    // A picture smaller than the page's size is enlarged to fill it.
    writeBytes(dir.file("tiny.jpg"), jpegOf(halves(40, 30, Qt::red, Qt::blue)));
    ASSERT_TRUE(makeThumbnail(dir.file("tiny.jpg"), dir.file("tiny-small.jpg")));
    EXPECT_EQ(QImage(fromAnsi(dir.file("tiny-small.jpg"))).size(), QSize(200, 150));
}

TEST(Thumbnail, keepsTheOriginalsOrientation)
{
    TempFolder dir;
    // Stored 400 x 300, left red, right blue; shown turned a quarter clockwise:
    // 300 x 400, red on top.
    writeBytes(dir.file("turned.jpg"),
               withOrientation(jpegOf(halves(400, 300, Qt::red, Qt::blue)), 6));
    QImageReader upright(fromAnsi(dir.file("turned.jpg")));
    upright.setAutoTransform(true);
    ASSERT_EQ(upright.read().size(), QSize(300, 400)); // the EXIF block is read
    ASSERT_TRUE(makeThumbnail(dir.file("turned.jpg"), dir.file("turned-small.jpg")));
    const QImage small(fromAnsi(dir.file("turned-small.jpg")));
    EXPECT_EQ(small.size(), QSize(200, 150));
    EXPECT_TRUE(near(small.pixelColor(100, 5), Qt::red))
        << small.pixelColor(100, 5).name().toStdString();
    EXPECT_TRUE(near(small.pixelColor(100, 145), Qt::blue));
}

// Black and white columns a few pixels wide: a reduction that keeps every
// n-th sample, or averages blocks that do not fit the stripes, shows bands
// (moire). As careful a resize as vips' leaves an even grey within a level.
TEST(Thumbnail, ofFineStripesIsEvenGrey)
{
    for (const int width : {1, 2, 3, 5}) {
        QImage stripes(4000, 3000, QImage::Format_Grayscale8);
        for (int y = 0; y < 3000; ++y) {
            uchar *line = stripes.scanLine(y);
            for (int x = 0; x < 4000; ++x)
                line[x] = (x / width) % 2 ? 255 : 0;
        }
        TempFolder dir;
        writeBytes(dir.file("stripes.jpg"), jpegOf(stripes, 95));
        const QImage small = thumbnailOf(fromAnsi(dir.file("stripes.jpg")));
        double sum = 0, squares = 0;
        const int n = small.width() * small.height();
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                const int grey = qGray(small.pixel(x, y));
                sum += grey;
                squares += double(grey) * grey;
            }
        const double mean = sum / n, spread = std::sqrt(squares / n - mean * mean);
        EXPECT_NEAR(mean, 127.5, 3) << width << "-pixel stripes";
        EXPECT_LT(spread, 1.5) << width << "-pixel stripes";
    }
}

TEST(Thumbnail, neverReplacesAFileAndNamesWhatItCannotRead)
{
    TempFolder dir;
    const std::string large = jpegOf(halves(800, 600, Qt::red, Qt::blue));
    writeBytes(dir.file("large.jpg"), large);
    writeBytes(dir.file("small.jpg"), "the reviewer's own");
    EXPECT_FALSE(makeThumbnail(dir.file("large.jpg"), dir.file("small.jpg")));
    EXPECT_EQ(readBytes(dir.file("small.jpg")), "the reviewer's own");
    EXPECT_EQ(readBytes(dir.file("large.jpg")), large);

    writeBytes(dir.file("notes.jpg"), "not a picture");
    try {
        makeThumbnail(dir.file("notes.jpg"), dir.file("notes-small.jpg"));
        FAIL() << "a thumbnail of a text";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("notes.jpg"), std::string::npos) << e.what();
    }
    EXPECT_THROW(makeThumbnail(dir.file("large.jpg"), dir.file("large-small.tif")),
                 std::runtime_error);
    EXPECT_FALSE(QFile::exists(fromAnsi(dir.file("notes-small.jpg"))));
}
