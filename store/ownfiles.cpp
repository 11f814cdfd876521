#include "store/ownfiles.h"

#include "store/refusal.h"
#include "store/reviewkind.h"

#include "io/fileio.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

struct Protected
{
    std::string folder; // as registered, "" for the current folder
    std::string name;   // the file's name, or the start of the names
    bool prefix;
};

std::mutex g_mutex;
std::vector<Protected> g_protected;

void add(Protected p)
{
    const std::lock_guard lock(g_mutex);
    for (const Protected &q : g_protected) {
        if (q.folder == p.folder && q.name == p.name && q.prefix == p.prefix)
            return;
    }
    g_protected.push_back(std::move(p));
}

std::string nameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Which file or folder a path names, whatever links and spellings lead to
// it: its device and inode. Two paths name the same exactly when these
// agree, which a stat tells without resolving every step of both paths as a
// comparison of real paths would.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

std::optional<FileId> idOfStat(const std::string &osPath, bool folder)
{
    struct stat st;
    if (::stat(osPath.empty() ? "." : osPath.c_str(), &st) != 0 || (folder && !S_ISDIR(st.st_mode)))
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> folderId(const std::string &osFolder)
{
    return idOfStat(osFolder, true);
}

std::optional<FileId> fileId(const std::string &osPath)
{
    return idOfStat(osPath, false);
}

// What a run of OwnFileLookups has looked up, by the path asked.
struct Lookups
{
    std::vector<std::pair<std::string, FileId>> folders;
    std::vector<std::pair<std::string, FileId>> files;
};

thread_local Lookups *t_lookups = nullptr;

// Only what was found is kept: a folder a run makes, or a file that comes
// while it runs, is looked at again when next asked.
template <typename Id, typename Look>
std::optional<Id> lookedUp(std::vector<std::pair<std::string, Id>> &seen, const std::string &path,
                           Look look)
{
    for (const auto &[p, id] : seen)
        if (p == path)
            return id;
    const std::optional<Id> id = look(path);
    if (id)
        seen.emplace_back(path, *id);
    return id;
}

std::string joined(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The files of a session folder that are the program's own but for its
// index page: the session files, their damaged copies and backups, the lock
// and temporary files.
struct OwnName
{
    std::string name;
    bool prefix; // every name starting so
};

std::vector<OwnName> sessionFolderOwnNames()
{
    std::vector<OwnName> names;
    for (const ReviewKindInfo &info : reviewKinds()) {
        names.push_back({info.sessionFile, false});
        names.push_back({std::string(info.sessionFile) + ".damaged", true});
        names.push_back({info.backupFile, false});
    }
    names.push_back({SessionLockName, false});
    names.push_back({TemporaryPrefix, true});
    return names;
}

} // namespace

void protectSessionFolder(const std::string &folder)
{
    const std::string f = folder == "." ? "" : folder;
    for (const OwnName &own : sessionFolderOwnNames())
        add({f, own.name, own.prefix});
    add({f, "review.htm", false});
}

bool isSessionFolderOwnName(std::string_view name)
{
    const auto names = sessionFolderOwnNames();
    return std::any_of(names.begin(), names.end(), [&](const OwnName &own) {
        return own.prefix ? name.starts_with(own.name) : name == own.name;
    });
}

void protectFile(const std::string &path)
{
    add({folderOfPath(path) == "." && path.find('/') == std::string::npos ? "" : folderOfPath(path),
         nameOf(path), false});
}

void protectFilesStartingWith(const std::string &folder, const std::string &prefix)
{
    add({folder, prefix, true});
}

std::string ownFileNamedBy(const std::string &path)
{
    // Such a name is refused by every write before it can name anything.
    if (hasControlCharacter(path))
        return {};
    std::string os = osPath(path);
    // A link at the page's path is followed to the file a write would replace.
    char resolved[PATH_MAX];
    struct stat pageStat;
    const bool pageExists = ::stat(os.c_str(), &pageStat) == 0;
    if (pageExists && ::realpath(os.c_str(), resolved))
        os = resolved;
    // Most entries share a folder: each is looked at once per question, or
    // once per run of lookups.
    Lookups ownLookups;
    Lookups &lookups = t_lookups ? *t_lookups : ownLookups;
    const auto idOf = [&](const std::string &osFolder) {
        return lookedUp(lookups.folders, osFolder, folderId);
    };
    const std::optional<FileId> folder = idOf(folderOfPath(os));
    if (!folder)
        return {};
    const std::string name = nameOf(os);
    const FileId page{pageStat.st_dev, pageStat.st_ino};

    const std::lock_guard lock(g_mutex);
    for (const Protected &p : g_protected) {
        const std::string ownOsFolder = osPath(p.folder.empty() ? "." : p.folder);
        if (idOf(ownOsFolder) == folder &&
            (p.prefix ? name.compare(0, p.name.size(), p.name) == 0 : name == p.name))
            return joined(p.folder, p.prefix ? nameOf(path) : p.name);
        // The same file under another name: a hard link, or a folder whose
        // file system ignores letter case.
        if (!p.prefix && pageExists &&
            lookedUp(lookups.files, joined(ownOsFolder, osPath(p.name)), fileId) == page)
            return joined(p.folder, p.name);
    }
    return {};
}

// A run inside another keeps the outer run's answers.
OwnFileLookups::OwnFileLookups() : m_owns(!t_lookups)
{
    if (m_owns)
        t_lookups = new Lookups;
}

OwnFileLookups::~OwnFileLookups()
{
    if (m_owns) {
        delete t_lookups;
        t_lookups = nullptr;
    }
}

void refuseOwnFileAsPage(const std::string &pagePath)
{
    const std::string own = ownFileNamedBy(pagePath);
    if (own.empty())
        return;
    throw Refusal("The page path " + pagePath + " names the program's own file " + own +
                  ".\nNothing was written. Choose another Save Directory, Output Filename or "
                  "File Extension.");
}
