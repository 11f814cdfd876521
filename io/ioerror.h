#pragma once

#include <stdexcept>
#include <string>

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
