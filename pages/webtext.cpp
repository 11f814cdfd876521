#include "pages/webtext.h"

#include "io/codepage.h"

#include <QHash>

#include <optional>

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The numeric reference at `at` ("&#233;", "&#xE9;"): its character and
// length; nothing when there is none or it names no character.
std::optional<std::pair<char32_t, size_t>> numericReference(std::string_view text, size_t at)
{
    if (text.substr(at, 2) != "&#")
        return std::nullopt;
    size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const size_t digitsStart = i;
    char32_t code = 0;
    while (i < text.size() && (hex ? isHexDigit(text[i]) : isAsciiDigit(text[i])) &&
           i - digitsStart < 8) {
        const char c = text[i];
        const int digit = isAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        ++i;
    }
    if (i == digitsStart || i >= text.size() || text[i] != ';')
        return std::nullopt;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::pair{code, i + 1 - at};
}

// Control characters (C0 but tab and line ends, C1) have no place on a page.
bool isControl(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c < 0xA0);
}

bool spellsMarkup(char32_t c)
{
    return c == '<' || c == '>' || c == '&' || c == '"' || c == '\'';
}

void appendUtf8(std::string &out, const QString &text)
{
    out += text.toUtf8().toStdString();
}

const QHash<QString, char32_t> &namedReferences()
{
    static const QHash<QString, char32_t> names = {
        {QStringLiteral("amp"), '&'},       {QStringLiteral("lt"), '<'},
        {QStringLiteral("gt"), '>'},        {QStringLiteral("quot"), '"'},
        {QStringLiteral("apos"), '\''},     {QStringLiteral("nbsp"), 0xA0},
        {QStringLiteral("copy"), 0xA9},     {QStringLiteral("reg"), 0xAE},
        {QStringLiteral("eacute"), 0xE9},   {QStringLiteral("egrave"), 0xE8},
        {QStringLiteral("aacute"), 0xE1},   {QStringLiteral("agrave"), 0xE0},
        {QStringLiteral("ouml"), 0xF6},     {QStringLiteral("uuml"), 0xFC},
        {QStringLiteral("auml"), 0xE4},     {QStringLiteral("szlig"), 0xDF},
        {QStringLiteral("ndash"), 0x2013},  {QStringLiteral("mdash"), 0x2014},
        {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("trade"), 0x2122},
    };
    return names;
}

} // namespace

std::string webMarkup(std::string_view stored)
{
    std::string out;
    out.reserve(stored.size() + stored.size() / 8);
    size_t done = 0;
    for (size_t at = stored.find("&#"); at != std::string_view::npos;
         at = stored.find("&#", at + 1)) {
        const auto ref = numericReference(stored, at);
        if (!ref || spellsMarkup(ref->first))
            continue;
        QString before = fromAnsi(stored.substr(done, at - done));
        before.removeIf([](QChar c) { return isControl(c.unicode()); });
        appendUtf8(out, before);
        if (!isControl(ref->first))
            appendUtf8(out, QString::fromUcs4(&ref->first, 1));
        done = at + ref->second;
        at = done - 1;
    }
    QString rest = fromAnsi(stored.substr(done));
    rest.removeIf([](QChar c) { return isControl(c.unicode()); });
    appendUtf8(out, rest);
    return out;
}

QString readerText(std::string_view stored)
{
    const QString text = QString::fromUtf8(webMarkup(stored));
    QString out;
    out.reserve(text.size());
    bool space = false;
    const auto put = [&](QChar c) {
        if (c.isSpace() && c != QChar(0xA0)) {
            space = !out.isEmpty();
            return;
        }
        if (space)
            out += u' ';
        space = false;
        out += c;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'<') {
            // A tag is left out; a "<" that starts none is text.
            const qsizetype close = text.indexOf(u'>', i);
            const bool tag = close > i + 1 &&
                             (text[i + 1].isLetter() || text[i + 1] == u'/' || text[i + 1] == u'!');
            if (tag) {
                space = space || !out.isEmpty();
                i = close;
                continue;
            }
        } else if (c == u'&') {
            const qsizetype semi = text.indexOf(u';', i);
            if (semi > i + 1 && semi - i <= 10) {
                const QString name = text.mid(i + 1, semi - i - 1);
                std::optional<char32_t> code;
                if (name.startsWith(u'#')) {
                    bool ok = false;
                    const uint n = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                       ? name.mid(2).toUInt(&ok, 16)
                                       : name.mid(1).toUInt(&ok, 10);
                    if (ok && n > 0 && n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF))
                        code = n;
                } else if (const auto found = namedReferences().constFind(name);
                           found != namedReferences().constEnd()) {
                    code = *found;
                }
                if (code) {
                    for (const QChar part : QString::fromUcs4(&*code, 1))
                        put(part == QChar(0xA0) ? QChar(u' ') : part);
                    i = semi;
                    continue;
                }
            }
        }
        put(c);
    }
    return out;
}

std::string escapedHtml(const QString &text)
{
    return text.toHtmlEscaped().toUtf8().toStdString();
}

std::string webAttribute(std::string_view stored)
{
    const std::string utf8 = webMarkup(stored);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '"')
            out += "&quot;";
        else if (c == ' ')
            out += "%20"; // a blank is no part of an address
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&') {
            // "&amp;" typed into a link stays one reference.
            size_t j = i + 1;
            if (j < utf8.size() && utf8[j] == '#')
                ++j;
            while (j < utf8.size() && j - i < 10 &&
                   (isAsciiDigit(utf8[j]) || ((utf8[j] | 0x20) >= 'a' && (utf8[j] | 0x20) <= 'z')))
                ++j;
            out += j > i + 1 && j < utf8.size() && utf8[j] == ';' ? "&" : "&amp;";
        } else
            out += c;
    }
    return out;
}

QString foldedText(const QString &text)
{
    QString out = text.normalized(QString::NormalizationForm_KD);
    out.removeIf([](QChar c) { return c.isMark(); });
    return out.toCaseFolded();
}
