#pragma once

#include <QString>

#include <string>
#include <string_view>

// The 8-bit texts of the store are Windows-1252 (the Western ANSI code page).
// Every byte value converts to a character and back unchanged; the five bytes
// the code page leaves undefined map to the control characters of the same
// value.

// A character the code page cannot hold becomes an HTML numeric character
// reference ("&#322;"), so typed text reaches the page intact.
std::string toAnsi(const QString &text);
QString fromAnsi(std::string_view bytes);
