#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// True when a regular file at `path` holds exactly `bytes`. False for
// anything else, a file that cannot be read among it: the caller then
// writes the file, and any fault shows there.
bool fileHolds(const std::string &path, std::string_view bytes);

// Reads the whole file; IoError when it cannot be opened or read.
std::string readWholeFile(const std::string &path);

// A file's bytes, read into memory of their own a piece at a time, as the
// reader asks for them: a damaged file that runs to gigabytes costs only the
// pieces read before its fault. The bytes keep their address as more come
// in, and stay as they were however the file changes afterwards, so views
// into them hold for as long as the object lives. A file that grows after it
// was opened is read to the size it had. IoError naming the file when it
// cannot be opened or read; std::bad_alloc when there is no memory for it.
class FileBytes
{
public:
    static constexpr size_t Piece = size_t(4) << 20;

    // With `readAhead`, a thread of the object's own reads the rest of the
    // file while the bytes read so far are looked at; readMore() then hands
    // over what has come in, waiting only when nothing has. Such an object
    // forgets nothing while its thread reads.
    explicit FileBytes(const std::string &path, size_t piece = Piece, bool readAhead = false);
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // The bytes read so far.
    std::string_view bytes() const { return {m_data, m_size}; }
    // Reads the next piece, of `piece` bytes or the rest of the file; false,
    // reading nothing, once the whole file is in.
    bool readMore();
    std::string_view readAll();
    // Lets go of the first `count` bytes read: the rest move to the front,
    // where the next pieces follow them, so a pass over a file that needs
    // only its last bytes holds a piece or two in memory however long the
    // file is. Views taken before now see other bytes.
    void forget(size_t count);

private:
    // Reads `want` bytes into m_data at `size`, moving `size` past what was
    // read; the errno of a failed read, or 0. Sets m_total to what there was
    // when the file ended sooner.
    int readInto(size_t &size, size_t want);
    void readAheadAll();

    std::string m_path;
    size_t m_piece;
    int m_fd = -1;
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
    size_t m_total = 0;

    // The read-ahead thread and what it shares under m_mutex.
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_arrival;
    size_t m_arrived = 0; // bytes in m_data
    bool m_readerDone = false;
    bool m_stopReader = false;
    int m_readError = 0;
};

// Room for many small files' bytes side by side, in 2 MiB stretches that ask
// for huge pages: taken a 4 KiB page fault at a time, memory for thousands of
// small files costs about as much as reading them. What is kept stays where
// it is until the arena goes.
class ByteArena
{
public:
    static constexpr size_t Block = size_t(2) << 20;

    ByteArena() = default;
    ~ByteArena();
    ByteArena(const ByteArena &) = delete;
    ByteArena &operator=(const ByteArena &) = delete;

    // Room for `size` bytes, at most Block; what of it is kept is said by keep().
    char *room(size_t size);
    void keep(size_t size) { m_used += size; }
    // The memory taken so far.
    size_t taken() const { return m_blocks.size() * Block; }

private:
    std::vector<char *> m_blocks;
    size_t m_used = 0;
};
