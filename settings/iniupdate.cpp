#include "settings/iniupdate.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The reader (SimpleIni) takes these as blanks; a NUL byte is read as a blank
// too, as the settings reader replaces it before reading.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

bool isNewLine(char c)
{
    return c == '\r' || c == '\n';
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A key line of the section being updated, as the reader finds it.
struct Entry
{
    std::string_view key;
    size_t valueStart, valueEnd; // the value's bytes, blanks around it left out
};

// Walks the text exactly as the reader's tokenizer does, so that the value
// replaced is the one the reader reads and the section is the one it sees.
// Quirks kept on purpose: a "[" may be followed by blanks and line ends
// before the name; a header not closed on its line starts a section of no
// usable name; a line without "=" is no key.
struct Scan
{
    std::vector<Entry> entries;     // of the section, in file order
    std::optional<size_t> insertAt; // after the last line of its first stretch
};

Scan scan(std::string_view bytes, std::string_view section)
{
    Scan result;
    size_t pos = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const size_t n = bytes.size();
    enum { Before, Ours, Other } where = Before;
    bool firstStretchDone = false;
    auto endOfLine = [&](size_t p) {
        while (p < n && !isNewLine(bytes[p]))
            ++p;
        if (p < n)
            p += (bytes[p] == '\r' && p + 1 < n && bytes[p + 1] == '\n') ? 2 : 1;
        return p;
    };
    auto noteContent = [&](size_t lineEnd) {
        if (where == Ours && !firstStretchDone)
            result.insertAt = lineEnd;
    };
    while (pos < n) {
        while (pos < n && isSpace(bytes[pos]))
            ++pos;
        if (pos >= n)
            break;
        const char c = bytes[pos];
        if (c == ';' || c == '#') {
            pos = endOfLine(pos);
            continue;
        }
        if (c == '[') {
            if (where == Ours)
                firstStretchDone = true;
            ++pos;
            while (pos < n && isSpace(bytes[pos]))
                ++pos;
            const size_t nameStart = pos;
            while (pos < n && bytes[pos] != ']' && !isNewLine(bytes[pos]))
                ++pos;
            if (pos >= n || bytes[pos] != ']') {
                where = Other;
                continue;
            }
            size_t nameEnd = pos;
            while (nameEnd > nameStart && isSpace(bytes[nameEnd - 1]))
                --nameEnd;
            const bool ours = sameName(bytes.substr(nameStart, nameEnd - nameStart), section);
            where = ours ? Ours : Other;
            pos = endOfLine(pos);
            noteContent(pos);
            continue;
        }
        const size_t keyStart = pos;
        while (pos < n && bytes[pos] != '=' && !isNewLine(bytes[pos]))
            ++pos;
        if (pos >= n || bytes[pos] != '=') {
            continue;
        }
        if (pos == keyStart) {
            pos = endOfLine(pos);
            continue;
        }
        size_t keyEnd = pos;
        while (keyEnd > keyStart && isSpace(bytes[keyEnd - 1]))
            --keyEnd;
        ++pos;
        while (pos < n && !isNewLine(bytes[pos]) && isSpace(bytes[pos]))
            ++pos;
        const size_t valueStart = pos;
        while (pos < n && !isNewLine(bytes[pos]))
            ++pos;
        size_t valueEnd = pos;
        while (valueEnd > valueStart && isSpace(bytes[valueEnd - 1]))
            --valueEnd;
        if (where == Ours)
            result.entries.push_back(
                {bytes.substr(keyStart, keyEnd - keyStart), valueStart, valueEnd});
        pos = endOfLine(pos);
        noteContent(pos);
    }
    return result;
}

std::string_view lineEndOf(std::string_view bytes)
{
    const size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return "\n";
    return bytes.substr(at, bytes.compare(at, 2, "\r\n") == 0 ? 2 : 1);
}

} // namespace

std::string updateIniSection(std::string_view bytes, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>> &keys)
{
    const Scan found = scan(bytes, section);
    const std::string_view eol = lineEndOf(bytes);

    struct Edit
    {
        size_t from, to;
        std::string text;
        bool addsLines = false; // the missing keys, after the section's last line
    };
    std::vector<Edit> edits;
    std::string added;
    for (const auto &keyValue : keys) {
        const std::string &key = keyValue.first;
        const auto first = std::find_if(found.entries.begin(), found.entries.end(),
                                        [&](const Entry &e) { return sameName(e.key, key); });
        if (first != found.entries.end())
            edits.push_back({first->valueStart, first->valueEnd, keyValue.second});
        else
            added.append(key).append("=").append(keyValue.second).append(eol);
    }
    if (!added.empty() && found.insertAt)
        edits.push_back({*found.insertAt, *found.insertAt, std::move(added), true});
    // At one place, a value (ending the line) comes before the lines added.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        return a.from != b.from ? a.from < b.from : !a.addsLines && b.addsLines;
    });

    std::string out;
    out.reserve(bytes.size() + 1024);
    size_t copied = 0;
    // A line that runs to the end of the text needs its line end before
    // anything is added after it.
    auto endLastLine = [&] {
        if (!out.empty() && !isNewLine(out.back()))
            out.append(eol);
    };
    for (Edit &e : edits) {
        out.append(bytes.substr(copied, e.from - copied));
        if (e.addsLines)
            endLastLine();
        out.append(e.text);
        copied = e.to;
    }
    out.append(bytes.substr(copied));
    if (!found.insertAt) {
        endLastLine();
        if (!out.empty())
            out.append(eol);
        // A "[" left open at the end would take the blank lines and the new
        // header for its name; a comment line ends it.
        const size_t last = out.find_last_not_of(std::string_view(" \t\r\n\0", 5));
        if (last != std::string::npos && out[last] == '[')
            out.append("; settings of Critora").append(eol);
        out.append("[").append(section).append("]").append(eol);
        for (const auto &[key, value] : keys)
            out.append(key).append("=").append(value).append(eol);
    }
    return out;
}
