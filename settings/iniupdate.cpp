#include "settings/iniupdate.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

struct Line
{
    size_t start; // first byte of the line
    size_t end;   // first byte of its line end
    size_t next;  // first byte of the following line
};

std::vector<Line> splitLines(std::string_view bytes)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        size_t next = end;
        if (next < bytes.size() && bytes[next] == '\r')
            ++next;
        if (next < bytes.size() && bytes[next] == '\n')
            ++next;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The name of a section header line ("[Setup]"), or nothing.
std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

// Where the value of a "key = value" line starts and ends within the line, or
// nothing for comments, blank lines and lines without "=".
struct KeyLine
{
    std::string_view key;
    size_t valueStart;
    size_t valueEnd;
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';' || text.front() == '#')
        return std::nullopt;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    size_t valueStart = eq + 1;
    while (valueStart < line.size() && isBlank(line[valueStart]))
        ++valueStart;
    size_t valueEnd = line.size();
    while (valueEnd > valueStart && isBlank(line[valueEnd - 1]))
        --valueEnd;
    return KeyLine{trimmed(line.substr(0, eq)), valueStart, valueEnd};
}

std::string_view lineEndOf(std::string_view bytes, const std::vector<Line> &lines)
{
    for (const Line &l : lines) {
        if (l.next > l.end)
            return bytes.substr(l.end, l.next - l.end);
    }
    return "\n";
}

} // namespace

std::string updateIniSection(std::string_view bytes, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>> &keys)
{
    const std::vector<Line> lines = splitLines(bytes);
    const std::string_view eol = lineEndOf(bytes, lines);

    // Replacements by position in the text, and where missing keys go.
    struct Edit
    {
        size_t from, to;
        std::string text;
    };
    std::vector<Edit> edits;
    std::vector<bool> found(keys.size(), false);
    bool inSection = false;
    std::optional<size_t> sectionEnd; // after the last non-blank line of the first section
    bool firstSectionDone = false;

    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = bytes.substr(lines[i].start, lines[i].end - lines[i].start);
        if (i == 0 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        const size_t offset = lines[i].end - line.size();
        if (const auto name = sectionName(line)) {
            if (inSection)
                firstSectionDone = true;
            inSection = sameName(*name, section);
            if (inSection && !firstSectionDone)
                sectionEnd = lines[i].next;
            continue;
        }
        if (!inSection)
            continue;
        if (!firstSectionDone && !trimmed(line).empty())
            sectionEnd = lines[i].next;
        const auto kl = keyLine(line);
        if (!kl)
            continue;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (!found[k] && sameName(kl->key, keys[k].first)) {
                found[k] = true;
                edits.push_back({offset + kl->valueStart, offset + kl->valueEnd, keys[k].second});
                break;
            }
        }
    }

    std::string added;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!found[k])
            added.append(keys[k].first).append("=").append(keys[k].second).append(eol);
    }

    std::string out;
    out.reserve(bytes.size() + added.size() + 64);
    size_t copied = 0;
    auto copyTo = [&](size_t pos) {
        out.append(bytes.substr(copied, pos - copied));
        copied = pos;
    };
    // A section header or key line at the very end may lack its line end.
    auto endLastLine = [&] {
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out.append(eol);
    };
    for (const Edit &e : edits) {
        if (sectionEnd && !added.empty() && *sectionEnd <= e.from) {
            copyTo(*sectionEnd);
            endLastLine();
            out.append(added);
            added.clear();
        }
        copyTo(e.from);
        out.append(e.text);
        copied = e.to;
    }
    if (sectionEnd && !added.empty()) {
        copyTo(*sectionEnd);
        endLastLine();
        out.append(added);
        added.clear();
    }
    copyTo(bytes.size());
    if (!sectionEnd) {
        endLastLine();
        if (!out.empty())
            out.append(eol);
        out.append("[").append(section).append("]").append(eol).append(added);
    }
    return out;
}
