#include "settings/viewpage.h"

#include "io/codepage.h"
#include "io/fileio.h"

#include <QFileInfo>
#include <QProcess>

bool openWithDesktop(const std::string &path)
{
    // An absolute path also keeps a name that begins with "-" from being
    // taken for an option of the opener.
    const QString file = QFileInfo(fromAnsi(path)).absoluteFilePath();
#if defined(__APPLE__)
    return QProcess::startDetached(QStringLiteral("open"), {file});
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {file});
#endif
}

void viewReview(const std::string &path, const std::function<bool(const std::string &)> &open)
{
    if (path.empty() || !fileExists(path))
        return;
    open(path);
}

std::string reviewViewPath(const std::string &dir, const std::string &name, const std::string &ext)
{
    return dir + name + ext;
}
