/*
 * Converts between QString and Windows-1252 bytes through one table for 0x80 to 0x9F; all other
 * byte values equal their code points. byteFor decides whether a character has a byte, and toAnsi,
 * the code page checks and fromAnsiForEditing all rest on that answer. This keeps the references
 * toAnsi writes and those fromAnsiForEditing undoes in step.
 */
#include "io/codepage.h"

#include <QList>

#include <array>

namespace {

// Unicode code points of the bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Gives the byte for a character, or -1 when it has none. 0x20AC is entry 0 and gives 0x80; U+0080
// itself is not in the table and gives -1.
int byteFor(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == c)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

} // namespace

std::string toAnsi(const QString &text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // Goes by code points, not UTF-16 units, so a character stored as a surrogate pair becomes one
    // reference.
    for (const char32_t c : text.toUcs4()) {
        const int b = byteFor(c);
        if (b >= 0)
            out.push_back(static_cast<char>(b));
        else
            out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
    }
    return out;
}

QString fromAnsi(std::string_view bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char16_t(b)));
    }
    return out;
}

std::optional<char32_t> firstOutsideCodePage(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (byteFor(c) < 0)
            return c;
    }
    return std::nullopt;
}

bool fitsCodePage(const QString &text)
{
    return !firstOutsideCodePage(text);
}

QString fromAnsiForEditing(std::string_view bytes)
{
    if (bytes.find("&#") == std::string_view::npos)
        return fromAnsi(bytes);
    QString out;
    size_t done = 0;
    for (size_t at = bytes.find("&#"); at != std::string_view::npos;
         at = bytes.find("&#", at + 1)) {
        size_t end = at + 2;
        char32_t code = 0;
        // Takes at most eight digits, enough for 1114111 (0x10FFFF) and too few to overflow the
        // 32-bit code.
        while (end < bytes.size() && end - at < 10 && bytes[end] >= '0' && bytes[end] <= '9')
            code = code * 10 + static_cast<char32_t>(bytes[end++] - '0');
        // Text that is no reference is not copied here; it stays between `done` and the next
        // match, or goes out with the tail.
        if (end == at + 2 || end >= bytes.size() || bytes[end] != ';')
            continue;
        // Only what toAnsi turns out: a character it could not put in a byte.
        const bool scalar = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        // "&#322;" is turned back, but "&#233;" stays because 233 has a byte, and "&#0322;" stays
        // because toAnsi writes no leading zero: saving would change it.
        if (!scalar || byteFor(code) >= 0 || bytes.substr(at + 2, 1) == "0")
            continue;
        out += fromAnsi(bytes.substr(done, at - done));
        out += QString::fromUcs4(&code, 1);
        done = end + 1;
        at = end;
    }
    out += fromAnsi(bytes.substr(done));
    return out;
}
