#pragma once

#include "io/ioerror.h"
#include "io/paths.h"

#include <string>
#include <string_view>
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

private:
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
// files. One batch at a time, on the thread that writes.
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

private:
    struct Pending
    {
        std::string temp, target, path;
    };
    std::vector<Pending> m_files;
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
