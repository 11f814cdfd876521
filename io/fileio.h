#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An input/output failure. what() is the message the user sees: the
// program's error text, the file's path on a line of its own, and, where the
// system gave one, its reason in plain words on the line after.
class IoError : public std::runtime_error
{
public:
    IoError(int code, std::string text, std::string path, std::string reason = {});

    // The error of a failed system call on `path`. Only the errors that mean
    // the program's named conditions take their texts (not found, invalid
    // name or missing folder, too many open files, access refused or
    // read-only, disk full); every other is "I/O error N" with the errno
    // value. `creating` tells a file being created from one being opened for
    // reading: a missing folder on the way to a new file is "Invalid
    // filename", a missing file to read is "File not found".
    static IoError fromErrno(int err, const std::string &path, bool creating);

    int code() const { return m_code; }
    const std::string &text() const { return m_text; }
    const std::string &path() const { return m_path; }
    const std::string &reason() const { return m_reason; }

private:
    int m_code;
    std::string m_text;
    std::string m_path;
    std::string m_reason;
};

// Input the program refuses to act on (a save with no free slot, a memo too
// long for the store). Shown as a warning; nothing was changed.
class Refusal : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What tells one version of a file from another: the file it is, its size
// and when it was last written. A file changed or replaced by another
// program has another stamp.
struct FileStamp
{
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0;
    long long modifiedNs = 0;

    bool operator==(const FileStamp &) const = default;
};
// The stamp of the file at `path` now (links followed); `exists` false when
// nothing is there.
FileStamp fileStamp(const std::string &path);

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

// For tests: makes the `failAt`-th file operation from now (opening,
// mapping, creating, writing, flushing, closing, linking or renaming a file,
// 1 for the next) and the `failCount` - 1 after it fail with `error`.
// `operations` counts the operations seen while the plan is set, so a test
// can sweep every step of an action. Never set in the program.
struct FaultPlan
{
    int failAt = 0;
    int error = 0;
    int failCount = 1;
    int operations = 0;
    bool stopProcess = false; // end the process there instead, as a kill would
    // The name of each operation seen, in order ("create", "write", "flush",
    // "close", "rename", "flush folder", ...), so a test can tell that a step
    // a promise rests on is still taken.
    std::vector<std::string> steps;
};

// For tests: true when the fault plan makes this operation fail; errno is
// then its error. Every file operation of the program asks first, naming
// itself as `step`.
bool injectedFault(const char *step);
inline constexpr int StoppedByFaultPlan = 86; // exit status of a stopped process
void setFaultPlan(FaultPlan *plan);           // nullptr ends the plan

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

    explicit FileBytes(const std::string &path, size_t piece = Piece);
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
    std::string m_path;
    size_t m_piece;
    int m_fd = -1;
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
    size_t m_total = 0;
};

// Creates the folder `path` and each missing folder above it; IoError naming
// the first that cannot be made.
void makeFolders(const std::string &path);

// True for an existing file; a folder does not count.
bool fileExists(const std::string &path);
// True when anything at all is at `path`.
bool pathExists(const std::string &path);
// True when `path` itself is a symbolic link, whether it leads anywhere or not.
bool isSymbolicLink(const std::string &path);

// What stands at `path` (as the system names it) when it is not a regular
// file: "a folder", "a FIFO (named pipe)", "a socket", "a device", "a loop of
// symbolic links". Empty for a regular file and for nothing at all. A link is
// followed when `followLinks`, and otherwise counts as what it is only when
// it runs in a loop.
std::string nonFileAt(const std::string &path, bool followLinks = true);
// True when `name` holds a byte below 32 or 127, which no name the program
// writes may hold: the system would cut it at a NUL and write another file.
bool hasControlCharacter(std::string_view name);
// The error for `path`, found to be `what` (as nonFileAt says it).
IoError notAFile(const std::string &path, const std::string &what);

// Paths are held as 8-bit text like every other field; this is the name the
// operating system knows the file by.
std::string osPath(const std::string &path);
