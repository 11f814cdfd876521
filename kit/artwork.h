#pragma once

#include <string_view>

class QImage;

// The kit's own drawing of the picture the pages name `name` (its file name,
// without folders), at the size the pages give it. Needs a QGuiApplication,
// for the fonts.
QImage drawKitPicture(std::string_view name, int width, int height);
