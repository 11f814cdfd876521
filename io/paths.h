#pragma once

#include "io/ioerror.h"

#include <string>
#include <string_view>
#include <sys/types.h>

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
// The stamp of the open file `fd`; `exists` false when it cannot be told.
FileStamp fileStampOf(int fd);

// The folder part of `path` ("." for a bare name, "/" for the root).
std::string folderOfPath(const std::string &path);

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
// The same for what a stat found, by its mode: a link is a loop of them.
std::string nonFileOfMode(mode_t mode);
// True when `name` holds a byte below 32 or 127, which no name the program
// writes may hold: the system would cut it at a NUL and write another file.
bool hasControlCharacter(std::string_view name);
// The error for `path`, found to be `what` (as nonFileAt says it).
IoError notAFile(const std::string &path, const std::string &what);

// True when `path`, its links resolved (those of the folders on its way
// that exist), lies outside `root`, its links resolved too: a page or kit
// file that a linked folder would carry out of the folder it was meant for.
bool realPathLeaves(const std::string &path, const std::string &root);

// Paths are held as 8-bit text like every other field; this is the name the
// operating system knows the file by.
std::string osPath(const std::string &path);
