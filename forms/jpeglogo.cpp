/*
 * Decodes a JPEG resource into an RGB image with libjpeg and gives a null image when the file
 * cannot be opened or decoded. libjpeg reports a fatal error by calling onError(), which jumps
 * back to the setjmp() in loadJpeg() without running destructors on the way.
 */
#include "forms/jpeglogo.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

struct ErrorManager
{
    // Has to stay first: onError() gets a pointer to base and casts it to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void decode(jpeg_decompress_struct &info, QImage &image)
{
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        // The address is asked for row by row because QImage pads rows to 4 bytes: a width of 5
        // has 15 bytes of pixels and takes 16.
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
}

} // namespace

QImage loadJpeg(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // The image lives on the heap so that the jump back from a decoding error
    // leaves no local object in an undefined state.
    QImage *const volatile image = new QImage;

    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = [](j_common_ptr) {};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        delete image;
        return {};
    }
    jpeg_create_decompress(&info);
    // libjpeg reads from data in place, so data has to live until decoding ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    decode(info, *image);
    jpeg_destroy_decompress(&info);
    QImage decoded = std::move(*image);
    delete image;
    return decoded;
}
