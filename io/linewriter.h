#pragma once

#include "io/fileio.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where a stretch of a page came from: `size` bytes at `offset` in the page
// were copied from `data`. A checker that knows where each field's text lives
// finds which field wrote any byte of the page.
struct PagePiece
{
    size_t offset;
    const char *data;
    size_t size;
};

// A page or session file being written, line by line; every line ends with
// CR LF. Without a file the text is kept in memory (bytes()); with one it
// goes out in blocks, and finish() commits the file, so a file on disk is
// always whole.
class LineWriter
{
public:
    // What finish() does when the file at the path already holds exactly
    // the bytes written: replace it all the same, or leave it (and its time
    // stamp) alone. A page is kept whole in memory to be compared; it is a
    // few hundred kilobytes at most.
    enum class WhenSame { Replace, Keep };

    LineWriter() = default;
    explicit LineWriter(const std::string &path, WhenSame whenSame = WhenSame::Replace);
    ~LineWriter();
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;

    template <typename... Pieces> void line(const Pieces &...pieces)
    {
        put(pieces...);
        m_bytes.append("\r\n");
    }

    template <typename... Pieces> void put(const Pieces &...pieces)
    {
        (append(std::string_view(pieces)), ...);
        if (m_file && m_bytes.size() >= BlockSize)
            flush();
    }

    // Records every piece written from now on into `trace` (a page in memory
    // only; nullptr stops).
    void setTrace(std::vector<PagePiece> *trace) { m_trace = trace; }

    // The text so far; all of it for a page kept in memory.
    const std::string &bytes() const { return m_bytes; }

    // Writes what is left and replaces the file. False when the file was
    // kept because it held the same bytes already (WhenSame::Keep).
    bool finish();
    // The written file's stamp, once finish() has put it in place.
    FileStamp stamp() const { return m_file ? m_file->stamp() : FileStamp(); }

private:
    static constexpr size_t BlockSize = size_t(64) * 1024;
    void flush();
    void append(std::string_view piece)
    {
        if (m_trace)
            m_trace->push_back({m_bytes.size(), piece.data(), piece.size()});
        m_bytes.append(piece);
    }

    std::unique_ptr<SafeFile> m_file;
    std::string m_keepPath; // WhenSame::Keep: the file, written only at finish()
    std::string m_bytes;
    std::vector<PagePiece> *m_trace = nullptr;
};
