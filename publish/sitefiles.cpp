/*
 * Turns a site folder into a list of what can be published, each file with its size and SHA-256,
 * and a second list of what was left out and why. The walk asks the leave-out rules about a path
 * first, then hands regular files to one callback and everything else, links included, to another.
 * Both callbacks end in the same hashing step, which keeps a small file's bytes in the listing's
 * arena and reads a larger one through in blocks. A file or folder that cannot be opened or read
 * throws and ends the whole listing.
 */
#include "publish/sitefiles.h"

#include "io/filedescriptor.h"
#include "io/ioerror.h"
#include "io/paths.h"
#include "io/safefile.h"
#include "store/ownfiles.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
std::string nameOf(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

struct DigestDeleter
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

Digest newDigest()
{
    // Looked up once: a lookup for each of thousands of small files costs
    // more than hashing them.
    static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    Digest d(EVP_MD_CTX_new());
    if (!d || !sha256 || EVP_DigestInit_ex(d.get(), sha256, nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    return d;
}

// Finishing ends the context's use: nothing can be added to the digest afterwards. The result is
// raw bytes, 32 for SHA-256, and may hold zeros, so the string is built with its length.
std::string rawDigest(EVP_MD_CTX *d)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(d, out, &n);
    return std::string(reinterpret_cast<const char *>(out), n);
}

std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (const char c : bytes) {
        // The cast keeps a byte above 127 from becoming a negative index where char is signed:
        // 0xAB gives 10 and 11, so "ab".
        s += digits[static_cast<unsigned char>(c) >> 4];
        s += digits[static_cast<unsigned char>(c) & 15];
    }
    return s;
}

// Paths given to the callbacks are relative to `root`, in whatever order readdir yields them. A
// skipped folder is never entered, so all that lies under it is skipped too. Each level holds its
// folder open while those below are walked.
void walk(const std::string &root, const std::string &under,
          const std::function<bool(const std::string &)> &skip,
          const std::function<void(const std::string &, std::uint64_t)> &visit,
          const std::function<void(const std::string &, mode_t)> &odd)
{
    const std::string folder = under.empty() ? root : root + "/" + under;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        throw IoError::fromErrno(errno, folder, false);
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, ::closedir);
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = under.empty() ? name : under + "/" + name;
        if (skip && skip(path))
            continue;
        const std::string os = root + "/" + path;
        struct stat st;
        // lstat describes a link itself, so a link to a folder goes to `odd` and is not descended
        // into; a link pointing back up cannot make the walk endless.
        if (::lstat(os.c_str(), &st) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(st.st_mode))
            walk(root, path, skip, visit, odd);
        else if (S_ISREG(st.st_mode))
            visit(path, static_cast<std::uint64_t>(st.st_size));
        else if (odd)
            odd(path, st.st_mode);
    }
}

// Small files are read whole once, while there is room: a site of many
// small pages costs half the opening and reading it did.
constexpr std::uint64_t KeptFileBytes = 64 * 1024;
// The limit for one listing's arena: room for 512 files of the largest size kept.
constexpr size_t KeptBytes = 32 * 1024 * 1024;

// Reads `want` bytes into `to`, fewer only where the file ends.
size_t readUpTo(int fd, char *to, size_t want, const std::string &osPath)
{
    // One read may return less than asked before the end, so it goes on until full. fileSha256
    // relies on this: a short count means the file has ended.
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, to + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw IoError::fromErrno(errno, osPath, false);
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// The hex SHA-256 of the first `size` bytes of the file at `osPath` (fewer
// when it has shrunk since), with those bytes, kept in `arena`. A link put in
// its place since it was listed is not read through.
std::string readAndHash(const std::string &osPath, size_t size, ByteArena &arena,
                        std::optional<std::string_view> *bytes)
{
    const FileDescriptor fd(::open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        throw IoError::fromErrno(errno, osPath, false);
    char *room = arena.room(size);
    const size_t got = readUpTo(fd.get(), room, size, osPath);
    arena.keep(got);
    *bytes = std::string_view(room, got);
    return hex(bytesSha256Digest(**bytes));
}

// Empty when the path cannot be resolved, as with a broken link; callers test for that.
std::string realPathOf(const std::string &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

LeaveOut::LeaveOut(std::vector<std::string> patterns) : m_patterns(std::move(patterns)) {}

bool LeaveOut::isProgramsOwn(const std::string &path)
{
    const std::string name = nameOf(path);
    // The records folder counts only at the top of the site, and the added slash keeps out a
    // sibling whose name merely begins the same. The name tests below apply at any depth.
    if (path == PublishRecordsFolder || path.starts_with(std::string(PublishRecordsFolder) + "/"))
        return true;
    return isSessionFolderOwnName(name) || name.starts_with(PartPrefix) || name == "critora.ini" ||
           (name.starts_with("drafts-") && (name.ends_with(".json") || name.ends_with(".lock")));
}

bool LeaveOut::operator()(const std::string &path) const
{
    if (isProgramsOwn(path))
        return true;
    const std::string name = nameOf(path);
    return std::any_of(m_patterns.begin(), m_patterns.end(), [&](const std::string &p) {
        return ::fnmatch(p.c_str(), path.c_str(), FNM_PATHNAME) == 0 ||
               ::fnmatch(p.c_str(), name.c_str(), 0) == 0;
    });
}

std::string bytesSha256Digest(std::string_view bytes)
{
    const Digest d = newDigest();
    EVP_DigestUpdate(d.get(), bytes.data(), bytes.size());
    return rawDigest(d.get());
}

std::string bytesSha256(std::string_view bytes)
{
    return hex(bytesSha256Digest(bytes));
}

std::string fileSha256(const std::string &osPath)
{
    const FileDescriptor fd(::open(osPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        throw IoError::fromErrno(errno, osPath, false);
    const Digest d = newDigest();
    char buf[1 << 16];
    size_t n = 0;
    // A file of exactly 131072 bytes takes two full blocks and then an empty one, which adds
    // nothing to the digest and ends the loop.
    do {
        n = readUpTo(fd.get(), buf, sizeof buf, osPath);
        EVP_DigestUpdate(d.get(), buf, n);
    } while (n == sizeof buf);
    return hex(rawDigest(d.get()));
}

void forEachFile(const std::string &root, const std::function<bool(const std::string &)> &skip,
                 const std::function<void(const std::string &, std::uint64_t)> &visit,
                 const std::function<void(const std::string &, mode_t)> &odd)
{
    walk(root, "", skip, visit, odd);
}

SiteListing listSiteFiles(const std::string &siteFolder, const LeaveOut &leaveOut,
                          bool sendLinkedFiles)
{
    SiteListing listing;
    const std::string site = realPathOf(siteFolder);
    const auto hashed = [&](const std::string &path, std::uint64_t size, const std::string &os,
                            std::string source) {
        LocalFile file{path, size, {}, std::move(source)};
        ByteArena &arena = *listing.heldBytes;
        if (size <= KeptFileBytes && arena.taken() + size <= KeptBytes) {
            file.sha256 = readAndHash(os, size, arena, &file.bytes);
            // The file may have shrunk since it was listed; taking the count read keeps size,
            // digest and bytes in agreement.
            file.size = file.bytes->size();
        } else {
            file.sha256 = fileSha256(os);
        }
        listing.files.push_back(std::move(file));
    };
    const auto add = [&](const std::string &path, std::uint64_t size) {
        const std::string os = siteFolder + "/" + path;
        // Names left out by the rules never get here, so they cannot stop the listing.
        if (hasControlCharacter(path))
            throw IoError(0, "A file name holds a control character and cannot be published", os);
        hashed(path, size, os, {});
    };
    const auto odd = [&](const std::string &path, mode_t mode) {
        const std::string os = siteFolder + "/" + path;
        if (hasControlCharacter(path))
            throw IoError(0, "A file name holds a control character and cannot be published", os);
        if (!S_ISLNK(mode)) {
            listing.leftOut.push_back({path, "not a regular file"});
            return;
        }
        char target[PATH_MAX];
        // readlink adds no terminator, so the count gives the length. The text serves only the
        // messages; the decisions below rest on the resolved path.
        const ssize_t n = ::readlink(os.c_str(), target, sizeof target - 1);
        const std::string shown = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
        const std::string real = realPathOf(os);
        struct stat st;
        if (real.empty() || ::stat(real.c_str(), &st) != 0) {
            listing.leftOut.push_back({path, "a link to " + shown + ", which is not there"});
            return;
        }
        // Both sides are resolved, so a site reached through a link still compares equal. With the
        // slash, a site at /srv/www does not take in /srv/www2/a.
        const bool inside = !site.empty() && real.starts_with(site + "/");
        if (!inside) {
            listing.leftOut.push_back({path, "a link to " + shown + ", outside the site"});
        } else if (S_ISDIR(st.st_mode)) {
            listing.leftOut.push_back({path, "a link to the folder " + shown});
        } else if (!S_ISREG(st.st_mode)) {
            listing.leftOut.push_back({path, "a link to " + shown + ", not a regular file"});
        } else if (!sendLinkedFiles) {
            listing.leftOut.push_back(
                {path, "a link to " + shown + "; links are sent only when the target allows it"});
        } else {
            // The resolved path is what gets opened, since readAndHash refuses to open a link. The
            // size is the target's, from stat, while the entry keeps the link's own path.
            hashed(path, static_cast<std::uint64_t>(st.st_size), real, real);
        }
    };
    forEachFile(siteFolder, leaveOut, add, odd);
    // Paths compare byte by byte, making the order independent of readdir: "a-b" comes before
    // "a/b".
    const auto byPath = [](const auto &a, const auto &b) { return a.path < b.path; };
    std::sort(listing.files.begin(), listing.files.end(), byPath);
    std::sort(listing.leftOut.begin(), listing.leftOut.end(), byPath);
    return listing;
}
