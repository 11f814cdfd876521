#pragma once

#include <string>
#include <string_view>

// The files the program keeps for itself: the session files, their backups
// and damaged copies, the lock and temporary files of a session folder, the
// settings file, the index page and the drafts. A page is never written over
// one of them, whatever its folder, name and extension spell. Registered by
// whoever owns each file, for the whole run.

// The session folder `folder` ("" or "." for the current one): its session
// files, backups, ".damaged" copies, lock file, temporary files and the
// index page.
void protectSessionFolder(const std::string &folder);
// Whether a file named `name` in a session folder is one of the program's own
// there (a session file, a backup or damaged copy, the lock, a temporary
// file), the index page aside.
bool isSessionFolderOwnName(std::string_view name);
// One file of the program's own, by its path.
void protectFile(const std::string &path);
// Every file in `folder` whose name starts with `prefix` (drafts, say).
void protectFilesStartingWith(const std::string &folder, const std::string &prefix);

// The program's own file that `path` names (through any link, other
// spelling of its folder, or second name of the same file), as it was
// registered; empty when `path` names none.
std::string ownFileNamedBy(const std::string &path);

// While one lives on its thread, ownFileNamedBy() looks at each folder and
// each of the program's own files once rather than for every page: for a run
// that writes many pages, whose folders stay where they are while it runs.
// What was found is kept; what was not is looked for again when asked.
class OwnFileLookups
{
public:
    OwnFileLookups();
    ~OwnFileLookups();
    OwnFileLookups(const OwnFileLookups &) = delete;
    OwnFileLookups &operator=(const OwnFileLookups &) = delete;

private:
    bool m_owns;
};

// Throws Refusal naming both when `pagePath` names one of the program's own
// files; nothing has been written then.
void refuseOwnFileAsPage(const std::string &pagePath);

// The name of the lock file that marks a session folder in use.
inline constexpr const char *SessionLockName = ".critora.lock";
