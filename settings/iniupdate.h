#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Sets `keys` (name, value) in section `section` of the INI text `bytes` and
// returns the new text; every other byte stays as it was: other sections and
// keys, comments, spacing around "=", line ends, lines without "=", NUL
// bytes. Section and key names match without regard to case, as the reader
// matches them. Where a key is repeated, the first occurrence takes the value
// (the one the reader reads). A missing key is added at the end of the
// section, a missing section at the end of the text; new lines end as the
// text's first line does (LF in an empty text).
std::string updateIniSection(std::string_view bytes, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>> &keys);
