#pragma once

#include <QString>

#include <optional>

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

// True when every character of `text` has a byte of its own in the code page.
bool fitsCodePage(const QString &text);
// The first character of `text` the code page cannot hold; nothing if none.
std::optional<char32_t> firstOutsideCodePage(const QString &text);

// Stored text for editing: as fromAnsi, and every reference "&#N;" that
// toAnsi made for a character outside the code page becomes that character
// again, so saving the edited text gives the same bytes. A reference to a
// character the code page holds was typed as such and stays.
QString fromAnsiForEditing(std::string_view bytes);
