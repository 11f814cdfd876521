#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// An input/output failure. what() is the message the user sees: the system's
// error text, then the file's path on a line of its own.
class IoError : public std::runtime_error
{
public:
    IoError(int code, std::string text, std::string path);

    // Maps an errno value to the error texts and codes the program reports.
    // `creating` tells a file being created from one being opened for reading:
    // a missing folder on the way to a new file is "Invalid filename", a
    // missing file to read is "File not found".
    static IoError fromErrno(int err, const std::string &path, bool creating);

    int code() const { return m_code; }
    const std::string &text() const { return m_text; }
    const std::string &path() const { return m_path; }

private:
    int m_code;
    std::string m_text;
    std::string m_path;
};

// Input the program refuses to act on (a save with no free slot, a memo too
// long for the store). Shown as a warning; nothing was changed.
class Refusal : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces the file at `path` with `bytes`, all or nothing: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over
// the old file. On failure the old file is untouched, the temporary file is
// gone and IoError names `path`.
void replaceFile(const std::string &path, std::string_view bytes);

// Reads the whole file; IoError when it cannot be opened or read.
std::string readWholeFile(const std::string &path);

// True for an existing file; a folder does not count.
bool fileExists(const std::string &path);
// True when anything at all is at `path`.
bool pathExists(const std::string &path);

// Paths are held as 8-bit text like every other field; this is the name the
// operating system knows the file by.
std::string osPath(const std::string &path);
