#include "kit/thumbnail.h"

#include "io/codepage.h"
#include "io/safefile.h"
#include "kit/gifimage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <stdexcept>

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
    if (scale < 1) {
        QSize scaled(std::max(size.width(), int(std::ceil(upright.width() * scale))),
                     std::max(size.height(), int(std::ceil(upright.height() * scale))));
        reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("\"" + source.toStdString() + "\" cannot be read as a picture: " +
                                 reader.errorString().toStdString());
    if (image.size() != size && (image.width() < size.width() || image.height() < size.height()))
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
