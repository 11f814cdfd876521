#pragma once

#include <QImage>
#include <QString>

// Decodes a JPEG picture from the program's resources with libjpeg. Returns a
// null image when the resource is missing or not a JPEG picture.
QImage loadJpeg(const QString &resource);
