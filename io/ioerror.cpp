/*
 * Turns the errno of a failed system call into the error the user reads. fromErrno() maps it to
 * one of the program's codes, takes the text for that code or a numbered one, and adds a reason.
 * The errno comes in as an argument, so callers must save it before any cleanup call. Finding the
 * reason may look at the disk again, because a missing folder is searched for only after the
 * failure.
 */
#include "io/ioerror.h"

#include "io/codepage.h"
#include "io/paths.h"

#include <QFile>

#include <cstring>
#include <sys/stat.h>

namespace {

std::string joinMessage(const std::string &text, const std::string &path, const std::string &reason)
{
    std::string message = text;
    for (const std::string *line : {&path, &reason}) {
        if (!line->empty())
            message += "\n" + *line;
    }
    return message;
}

std::string textForCode(int code)
{
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 101:
        return "Disk full";
    }
    return "I/O error " + std::to_string(code);
}

// The program's code for `err`, or 0 when `err` means none of its named
// conditions.
int codeForErrno(int err, bool creating)
{
    switch (err) {
    case ENOENT:
        // A file about to be created is expected to be missing, so here ENOENT blames the path.
        return creating ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    }
    return 0;
}

// The first folder on the way to `path` that is not there, or "".
std::string missingFolder(const std::string &path)
{
    const std::string os = osPath(path);
    // The file's own name, after the last slash, is never tested: "/a/b.txt" checks only "/a".
    for (size_t slash = os.find('/', 1); slash != std::string::npos;
         slash = os.find('/', slash + 1)) {
        const std::string folder = os.substr(0, slash);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0)
            return toAnsi(QFile::decodeName(folder.c_str()));
        if (!S_ISDIR(st.st_mode))
            return {};
    }
    return {};
}

std::string reasonFor(int err, const std::string &path, bool creating)
{
    // Names the missing folder where one is found; otherwise strerror() supplies the words.
    if (err == ENOENT && creating) {
        const std::string folder = missingFolder(path);
        if (!folder.empty())
            return "The folder " + folder + " does not exist.";
    }
    std::string reason = std::strerror(err);
    return reason + ".";
}

} // namespace

// The message needs all three strings, so the base copies from them before the members take them
// over.
IoError::IoError(int code, std::string text, std::string path, std::string reason)
    : std::runtime_error(joinMessage(text, path, reason)), m_code(code), m_text(std::move(text)),
      m_path(std::move(path)), m_reason(std::move(reason))
{
}

IoError IoError::fromErrno(int err, const std::string &path, bool creating)
{
    const int mapped = codeForErrno(err, creating);
    // ENOSPC becomes 101 with "Disk full", while EBADF keeps its own number, 9.
    const int code = mapped ? mapped : err;
    const std::string text = mapped ? textForCode(mapped) : "I/O error " + std::to_string(err);
    return IoError(code, text, path, reasonFor(err, path, creating));
}
