#pragma once

#include "io/ioerror.h"
#include "io/paths.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

// A file written whole or not at all. The bytes go to a temporary file in the
// same folder; commit() flushes it to disk, renames it over `path` and flushes
// the folder. A symbolic link at `path` is followed: its target is replaced.
// A new file gets the mode a plain create gives; a replaced file keeps its
// own. Until
// then the old file is untouched, and a SafeFile dropped without commit()
// removes its temporary file. Every failure is an IoError that names `path`.
// This is not QSaveFile because the messages need the system's error number
// for each step, which QSaveFile does not give; and every file the program
// writes (pages, session files, backups, index, settings) comes through here.
class WriteBatch;

class SafeFile
{
public:
    explicit SafeFile(std::string path);
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    void write(std::string_view bytes);
    void commit();
    // The stamp the file has once commit() has put it in place: taken from
    // the written file itself, so no other program's write can slip in
    // between.
    const FileStamp &stamp() const { return m_stamp; }
    // As commit(), but never replaces: when something is already at `path`
    // (or appears there while writing) it is left alone, the temporary file
    // goes, and the answer is false.
    bool commitNew();

    // Replaces `path` with `bytes` as a SafeFile would, in `batch`: the
    // checks are made here and now (an IoError as from the constructor),
    // the writing is the batch's (its faults among the batch's failures).
    static void writeInBatch(WriteBatch &batch, const std::string &path, std::string &&bytes);

private:
    struct Checked
    {
        std::string target; // the file a rename will replace
        mode_t mode;        // the mode the new file gets
    };
    // Whether `path` may be replaced, and how.
    static Checked check(const std::string &path);
    [[noreturn]] void fail(int err);

    std::string m_path;
    std::string m_target; // m_path as the operating system names it
    std::string m_temp;
    int m_fd = -1;
    FileStamp m_stamp;
};

// Many files replaced as one step, as fast as a copy: while a WriteBatch
// lives, a SafeFile's commit() only closes its temporary file; the batch's
// commit() then flushes them all with one sync of their file systems, renames
// each over its file and flushes the folders. Until then every file is old;
// after it every file is new, but for those named in the failures returned
// (which stay old). A batch dropped without commit() removes its temporary
// files. One batch at a time, on the thread that writes; files given whole
// to write() are written on a thread of the batch's own meanwhile, so the
// next file is made while the last one goes to the disk.
class WriteBatch
{
public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

    std::vector<IoError> commit();

    // The batch SafeFile::commit() hands its file to; nullptr when none.
    static WriteBatch *current();
    void add(std::string temp, std::string target, std::string path);
    // A temporary file beside `target`, of `mode`, holding `bytes`, written
    // on the batch's thread and then handled as add() would.
    void write(std::string target, std::string path, mode_t mode, std::string &&bytes);
    // The memory of bytes written already, emptied, for the next file's
    // (empty when none is free): fresh memory costs a page fault a page.
    std::string spareBytes();
    // The mode a plain create gives a new file, as the process's mask was
    // when first asked.
    mode_t newFileMode();

private:
    struct Pending
    {
        std::string temp, target, path;
        std::optional<int> fault; // the error that kept its bytes off the disk
    };
    struct Job
    {
        size_t index; // in m_files
        mode_t mode;
        std::string bytes;
    };
    static constexpr size_t MaxQueued = size_t(16) << 20;

    void writeOne(Job &job);
    void writeQueued();
    void finishWriting();

    std::mutex m_mutex; // guards what the writing thread shares below
    std::condition_variable m_changed;
    std::deque<Pending> m_files;
    std::deque<Job> m_jobs;
    size_t m_queued = 0; // bytes in m_jobs
    bool m_stop = false;
    std::vector<std::string> m_spares;
    std::thread m_writer;
    std::optional<mode_t> m_newFileMode;
};

// Every temporary file the program writes is named this prefix and six
// random characters, in the folder of the file it will replace.
inline constexpr const char *TemporaryPrefix = ".critora-tmp-";

// Removes the temporary files in `folder` that a killed write left behind
// (older than a minute, so a second running copy is never disturbed). Each
// folder is swept once per run; a SafeFile sweeps its own folder.
void removeStaleTemporaryFiles(const std::string &folder);

// Replaces the file at `path` with `bytes` through a SafeFile.
void replaceFile(const std::string &path, std::string_view bytes);
