#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The system calls the file primitives make, each a step of the fault plan
// by its name ("create", "write", "flush" ...): the one place that asks the
// plan. Each answers as the call does, with errno set; a step the plan makes
// fail answers -1 (or false) with the plan's error, doing nothing, but for
// "close", which closes first so that no descriptor is lost.
namespace sys {

int open(const char *path, int flags);           // "open"
ssize_t read(int fd, void *buffer, size_t size); // "read"
int createTemporary(std::string &nameTemplate);  // "create": mkostemp
int fchmod(int fd, mode_t mode);                 // "chmod"
bool writeAll(int fd, std::string_view bytes);   // "write": every byte, or false
int fsync(int fd);                               // "flush"
int close(int fd);                               // "close"
int rename(const char *from, const char *to);    // "rename"
int link(const char *from, const char *to);      // "link"
int mkdir(const char *path, mode_t mode);        // "make folder"
bool flushFolder(const std::string &folder);     // "flush folder"
int syncfs(int fd);                              // "flush files"

} // namespace sys
