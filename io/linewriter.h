#pragma once

#include "io/fileio.h"

#include <memory>
#include <string>
#include <string_view>

// A page or session file being written, line by line; every line ends with
// CR LF. Without a file the text is kept in memory (bytes()); with one it
// goes out in blocks, and finish() commits the file, so a file on disk is
// always whole.
class LineWriter
{
public:
    LineWriter() = default;
    explicit LineWriter(const std::string &path) : m_file(std::make_unique<SafeFile>(path))
    {
        m_bytes.reserve(BlockSize + 4096);
    }

    template <typename... Pieces> void line(const Pieces &...pieces)
    {
        put(pieces...);
        m_bytes.append("\r\n");
    }

    template <typename... Pieces> void put(const Pieces &...pieces)
    {
        (m_bytes.append(std::string_view(pieces)), ...);
        if (m_file && m_bytes.size() >= BlockSize)
            flush();
    }

    // The text so far; all of it for a page kept in memory.
    const std::string &bytes() const { return m_bytes; }

    // Writes what is left and replaces the file.
    void finish();

private:
    static constexpr size_t BlockSize = 64 * 1024;
    void flush();

    std::unique_ptr<SafeFile> m_file;
    std::string m_bytes;
};
