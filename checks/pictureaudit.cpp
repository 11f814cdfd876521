#include "checks/pictureaudit.h"

#include "store/reviewfields.h"

#include "io/codepage.h"
#include "store/review.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

namespace {

struct PictureBox
{
    std::string ReviewFormValues::*value;
    const char *field;
    bool thumbnail; // shown at 200 x 150 on the page
    unsigned kinds;
};

// The picture boxes of the table of fields, each small one before its large
// one, as the forms show them.
const std::vector<PictureBox> &pictureBoxes()
{
    static const std::vector<PictureBox> boxes = [] {
        std::vector<PictureBox> found;
        for (const TextField *f : textFieldsWithRole(PictureRoles))
            found.push_back({f->form, f->control, (f->roles & SmallPictureRole) != 0, f->kinds});
        return found;
    }();
    return boxes;
}
constexpr int ThumbnailWidth = 200;
constexpr int ThumbnailHeight = 150;

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The names in each folder, read once per audit: a name is looked up, never
// guessed at with a stat.
class Folders
{
public:
    // The names in `folder`, keyed by their lower case; nullptr when the
    // folder cannot be listed.
    const std::multimap<std::string, std::string> *names(const std::string &folder)
    {
        auto it = m_listed.find(folder);
        if (it == m_listed.end()) {
            std::optional<std::multimap<std::string, std::string>> listing;
            if (DIR *dir = ::opendir(folder.c_str())) {
                listing.emplace();
                while (const dirent *entry = ::readdir(dir))
                    listing->emplace(lower(entry->d_name), entry->d_name);
                ::closedir(dir);
            }
            it = m_listed.emplace(folder, std::move(listing)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

private:
    std::map<std::string, std::optional<std::multimap<std::string, std::string>>> m_listed;
};

bool isWebAddress(const std::string &path)
{
    const std::string l = lower(path);
    return l.find("://") != std::string::npos || l.starts_with("//") || l.starts_with("mailto:") ||
           l.starts_with("data:");
}

bool isAbsoluteLocal(const std::string &path)
{
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return path.starts_with('/') || path.starts_with("\\\\") || drive ||
           lower(path).starts_with("file:");
}

QString shown(const std::string &text)
{
    return fromAnsi(text);
}

struct Audit
{
    Folders folders;
    std::vector<Problem> problems;
    std::int64_t limit;

    void report(const char *field, QString text)
    {
        Problem p;
        p.kind = Problem::Kind::Picture;
        p.field = field;
        p.text = std::move(text);
        problems.push_back(std::move(p));
    }

    // The file `relative` names from `folder`, following the names on disk;
    // reports a missing name or one in other letter cases. Returns the path
    // on disk, or nullopt when there is none.
    std::optional<std::string> resolve(const char *field, const std::string &folder,
                                       const std::string &relative, bool *missing = nullptr)
    {
        std::string at = folder;
        size_t start = 0;
        while (start <= relative.size()) {
            size_t end = relative.find('/', start);
            if (end == std::string::npos)
                end = relative.size();
            const std::string part = relative.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                at += "/..";
                continue;
            }
            const auto *names = folders.names(at);
            if (!names) {
                report(field, QStringLiteral("\"%1\" cannot be found: the folder %2 cannot be read")
                                  .arg(shown(relative), shown(at)));
                return std::nullopt;
            }
            const auto [first, last] = names->equal_range(lower(part));
            std::optional<std::string> exact, other;
            for (auto it = first; it != last; ++it)
                (it->second == part ? exact : other) = it->second;
            if (exact) {
                at += "/" + *exact;
            } else if (other) {
                report(field, QStringLiteral("\"%1\" is \"%2\" on disk: the web host tells the "
                                             "letter cases apart")
                                  .arg(shown(part), shown(*other)));
                at += "/" + *other;
            } else {
                report(field, QStringLiteral("\"%1\" does not exist in %2")
                                  .arg(shown(relative), shown(folder)));
                if (missing)
                    *missing = true;
                return std::nullopt;
            }
        }
        return at;
    }

    // Returns the problem that says the picture is far larger than a
    // thumbnail, if it is.
    std::optional<size_t> inspect(const char *field, const std::string &path,
                                  const std::string &named, bool thumbnail)
    {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            report(field, QStringLiteral("\"%1\" cannot be read: %2")
                              .arg(shown(named), QString::fromLocal8Bit(std::strerror(errno))));
            return std::nullopt;
        }
        if (S_ISDIR(st.st_mode)) {
            report(field, QStringLiteral("\"%1\" is a folder, not a picture").arg(shown(named)));
            return std::nullopt;
        }
        QImageReader reader(QFile::decodeName(path.c_str()));
        reader.setDecideFormatFromContent(true);
        const QByteArray format = reader.format();
        if (format.isEmpty()) {
            QFile file(QFile::decodeName(path.c_str()));
            if (!file.open(QIODevice::ReadOnly))
                report(field, QStringLiteral("\"%1\" cannot be read: %2")
                                  .arg(shown(named), file.errorString()));
            else
                report(
                    field,
                    QStringLiteral("\"%1\" is not a picture a browser can show").arg(shown(named)));
            return std::nullopt;
        }
        const QString suffix = QFileInfo(shown(named)).suffix().toLower();
        const QString expected = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpe")
                                     ? QStringLiteral("jpeg")
                                     : suffix;
        if (expected != QLatin1String(format))
            report(field, QStringLiteral("\"%1\" is a %2 picture under a .%3 name; some browsers "
                                         "and hosts go by the name")
                              .arg(shown(named), QString::fromLatin1(format).toUpper(), suffix));
        const QSize size = reader.size();
        const bool tooLarge =
            thumbnail && size.isValid() &&
            (size.width() > 2 * ThumbnailWidth || size.height() > 2 * ThumbnailHeight);
        std::optional<size_t> tooLargeProblem;
        if (tooLarge)
            tooLargeProblem = problems.size();
        if (tooLarge)
            report(field, QStringLiteral("\"%1\" is %2 x %3 pixels, but the page shows it at "
                                         "%4 x %5: a copy at that size loads much faster")
                              .arg(shown(named))
                              .arg(size.width())
                              .arg(size.height())
                              .arg(ThumbnailWidth)
                              .arg(ThumbnailHeight));
        if (st.st_size > limit)
            report(field, QStringLiteral("\"%1\" is %2 KB, above the %3 KB a picture should stay "
                                         "under")
                              .arg(shown(named))
                              .arg((st.st_size + 1023) / 1024)
                              .arg(limit / 1024));
        return tooLargeProblem;
    }
};

std::string osText(const std::string &text)
{
    return QFile::encodeName(fromAnsi(text)).toStdString();
}

bool isRegularFile(const std::string &osPath)
{
    struct stat st;
    return ::stat(osPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string joined(const std::string &folder, const std::string &name)
{
    return folder.empty() || folder == "." ? name : folder + "/" + name;
}

// The extensions a small picture can be written as.
bool writableExtension(const std::string &name)
{
    const std::string ext = lower(name.substr(name.rfind('.') + 1));
    return name.find('.') != std::string::npos &&
           (ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "gif" || ext == "bmp");
}

// "<name>-small.<ext>" beside `name`; a JPEG where the format cannot be written.
std::string smallNameFor(const std::string &name)
{
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExt ? name.substr(0, dot) : name;
    return base + "-small." + (hasExt && writableExtension(name) ? name.substr(dot + 1) : "jpg");
}

// The fix that makes the small picture `smallName` (from the page's folder
// `dir`) from `source`, and puts its name in the box that holds `boxText`.
// A file already at that name is the reviewer's: the box is pointed to it.
Fix thumbnailFix(const std::string &dir, const std::string &source, const std::string &smallName,
                 const std::string &boxText, QString label)
{
    Fix fix = textFix(std::move(label), boxText, 0, 1, int(boxText.size()), smallName);
    fix.target = joined(dir, smallName);
    if (!isRegularFile(osText(fix.target))) {
        fix.file = Fix::File::Thumbnail;
        fix.source = source;
    }
    return fix;
}

bool sameBytes(const std::string &a, const std::string &b)
{
    QFile fa(QFile::decodeName(a.c_str())), fb(QFile::decodeName(b.c_str()));
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.size() == fb.size() &&
           fa.readAll() == fb.readAll();
}

// The fix that copies the picture at the full path `named` into the page's
// folder `dir` (its `pictureFolder` under it, when the settings name one) and
// puts the relative name in the box. A file of that name with other bytes is
// the reviewer's: the copy takes the next free name.
std::optional<Fix> copyFix(const std::string &dir, const std::string &named,
                           const std::string &pictureFolder)
{
    if (!named.starts_with('/') || !isRegularFile(osText(named)))
        return std::nullopt;
    const std::string name = named.substr(named.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    for (int n = 1; n < 100; ++n) {
        const std::string relative =
            joined(pictureFolder, n == 1 ? name : base + "-" + std::to_string(n) + ext);
        Fix fix = textFix(QStringLiteral("Copy it into the page's folder"), named, 0, 1,
                          int(named.size()), relative);
        fix.target = joined(dir, relative);
        if (isRegularFile(osText(fix.target))) {
            if (!sameBytes(osText(fix.target), osText(named)))
                continue;
        } else {
            fix.file = Fix::File::Copy;
            fix.source = named;
        }
        return fix;
    }
    return std::nullopt;
}

} // namespace

std::vector<Problem> auditPictures(Kind kind, const ReviewFormValues &values,
                                   std::int64_t sizeLimit, const std::string &pictureFolder)
{
    Audit audit;
    audit.limit = sizeLimit;
    std::string folder = osText(values.txtDirTo);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = ".";
    // The page's folder as the form names it: the fixes' files are named so.
    std::string dir = values.txtDirTo;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    bool folderChecked = false;
    const std::vector<PictureBox> &boxes = pictureBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        const PictureBox &box = boxes[i];
        if (!fieldOfKind(box.kinds, kind))
            continue;
        const std::string &named = values.*box.value;
        // The large picture beside a small one, when it is a file of the
        // page's folder that a small picture can be made from.
        std::string large;
        if (box.thumbnail) {
            const std::string &l = values.*boxes[i + 1].value;
            const std::string file = l.substr(0, l.find_first_of("?#"));
            if (!file.empty() && file.back() != '/' && !isWebAddress(file) &&
                !isAbsoluteLocal(file) && isRegularFile(joined(folder, osText(file))))
                large = file;
        }
        // A fresh form's boxes hold the pictures' folder ("QUAKE/"), waiting
        // for a file name; that is no picture yet, unless its large one is
        // there to make it from.
        if (box.thumbnail && !large.empty() && (named.empty() || named.back() == '/')) {
            audit.report(box.field, QStringLiteral("No small picture for \"%1\", which the page "
                                                   "links to from its thumbnail")
                                        .arg(shown(large)));
            audit.problems.back().fix =
                thumbnailFix(dir, joined(dir, large), smallNameFor(large), named,
                             QStringLiteral("Make \"%1\" from the large picture")
                                 .arg(shown(smallNameFor(large))));
            continue;
        }
        if (named.empty() || named.back() == '/' || isWebAddress(named))
            continue;
        if (isAbsoluteLocal(named)) {
            audit.report(box.field,
                         QStringLiteral("\"%1\" is a path on this computer, which the site cannot "
                                        "serve: put the picture in the page's folder and give its "
                                        "path from there")
                             .arg(shown(named)));
            audit.problems.back().fix = copyFix(dir, named, pictureFolder);
            continue;
        }
        if (!folderChecked) {
            folderChecked = true;
            struct stat st;
            if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                Problem p;
                p.kind = Problem::Kind::Picture;
                p.field = "txtDirTo";
                p.text = QStringLiteral("The page's folder %1 does not exist, so its pictures "
                                        "cannot be found")
                             .arg(shown(values.txtDirTo));
                audit.problems.push_back(std::move(p));
                return std::move(audit.problems);
            }
        }
        // A link may carry a query or a fragment; the file is what comes before.
        const std::string file = named.substr(0, named.find_first_of("?#"));
        const size_t before = audit.problems.size();
        bool missing = false;
        const auto path = audit.resolve(box.field, folder, osText(file), &missing);
        if (!path) {
            if (missing && box.thumbnail && !large.empty() && writableExtension(file)) {
                Fix fix = thumbnailFix(dir, joined(dir, large), file, named,
                                       QStringLiteral("Make it from \"%1\"").arg(shown(large)));
                audit.problems.back().fix = fix;
            }
            continue;
        }
        // Letter cases that differ from the names on disk: the names on disk.
        const std::string onDisk =
            toAnsi(QFile::decodeName(path->substr(folder.size() + 1).c_str())) +
            named.substr(file.size());
        for (size_t p = before; p < audit.problems.size(); ++p)
            audit.problems[p].fix = textFix(QStringLiteral("Use the name on disk"), named, 0, 1,
                                            int(named.size()), onDisk);
        if (const auto tooLarge = audit.inspect(box.field, *path, file, box.thumbnail))
            audit.problems[*tooLarge].fix = thumbnailFix(
                dir, joined(dir, file), smallNameFor(file), named,
                QStringLiteral("Make \"%1\" at 200 x 150").arg(shown(smallNameFor(file))));
    }
    return std::move(audit.problems);
}
