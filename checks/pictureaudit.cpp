#include "checks/pictureaudit.h"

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
};

constexpr PictureBox Boxes[] = {
    {&ReviewFormValues::txtSmall1, "txtSmall1", true},
    {&ReviewFormValues::txtLarge1, "txtLarge1", false},
    {&ReviewFormValues::txtSmall2, "txtSmall2", true},
    {&ReviewFormValues::txtLarge2, "txtLarge2", false},
    {&ReviewFormValues::txtSmall3, "txtSmall3", true},
    {&ReviewFormValues::txtLarge3, "txtLarge3", false},
    {&ReviewFormValues::txtSmall4, "txtSmall4", true},
    {&ReviewFormValues::txtLarge4, "txtLarge4", false},
};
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
                                       const std::string &relative)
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
                return std::nullopt;
            }
        }
        return at;
    }

    void inspect(const char *field, const std::string &path, const std::string &named,
                 bool thumbnail)
    {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            report(field, QStringLiteral("\"%1\" cannot be read: %2")
                              .arg(shown(named), QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            report(field, QStringLiteral("\"%1\" is a folder, not a picture").arg(shown(named)));
            return;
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
            return;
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
        if (thumbnail && size.isValid() &&
            (size.width() > 2 * ThumbnailWidth || size.height() > 2 * ThumbnailHeight))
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
    }
};

std::string osText(const std::string &text)
{
    return QFile::encodeName(fromAnsi(text)).toStdString();
}

} // namespace

std::vector<Problem> auditPictures(int kind, const ReviewFormValues &values, std::int64_t sizeLimit)
{
    Audit audit;
    audit.limit = sizeLimit;
    std::string folder = osText(values.txtDirTo);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = ".";
    bool folderChecked = false;
    const int boxes = kind == KindInspection ? 8 : 4;
    for (int i = 0; i < boxes; ++i) {
        const PictureBox &box = Boxes[i];
        const std::string &named = values.*box.value;
        // A fresh form's boxes hold the pictures' folder ("QUAKE/"), waiting
        // for a file name; that is no picture yet.
        if (named.empty() || named.back() == '/' || isWebAddress(named))
            continue;
        if (isAbsoluteLocal(named)) {
            audit.report(box.field,
                         QStringLiteral("\"%1\" is a path on this computer, which the site cannot "
                                        "serve: put the picture in the page's folder and give its "
                                        "path from there")
                             .arg(shown(named)));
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
        if (const auto path = audit.resolve(box.field, folder, osText(file)))
            audit.inspect(box.field, *path, file, box.thumbnail);
    }
    return std::move(audit.problems);
}
