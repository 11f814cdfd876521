/*
 * Saves drafts in the background and finds those left by copies that ended. write() puts the
 * finished JSON in m_pending, and the thread in run() takes it out and replaces or removes the
 * file. m_mutex guards m_pending, m_busy and m_stop, but is not held during disk work. The lock
 * file beside each drafts file tells orphans() whether its copy still runs. Restored drafts should
 * go through write() and flush() before adopt() removes their old file.
 */
#include "save/drafts.h"

#include "io/codepage.h"
#include "store/ownfiles.h"

#include "io/fileio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

// orphans() sets aside a file with any other number.
constexpr int DraftFormat = 1;

QString lockPathFor(const QString &draftPath)
{
    // Relies on the path ending in ".json", which is five characters.
    return draftPath.chopped(5) + QStringLiteral(".lock"); // ".json" -> ".lock"
}

} // namespace

DraftFile::DraftFile(QString folder, QString session, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_session(std::move(session))
{
    QDir().mkpath(m_folder);
    protectFilesStartingWith(toAnsi(m_folder), "drafts-");
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    m_path = QDir(m_folder).filePath(QStringLiteral("drafts-%1.json").arg(id));
    m_lock = std::make_unique<QLockFile>(lockPathFor(m_path));
    // With 0 a lock never goes stale by age, however long this copy runs; one whose process is
    // gone can still be taken.
    m_lock->setStaleLockTime(0);
    m_lock->tryLock(0);
    // Started last, since run() uses the members set up above.
    m_thread = std::thread([this] { run(); });
}

DraftFile::~DraftFile()
{
    {
        std::unique_lock lock(m_mutex);
        // Set under the mutex, so that it cannot fall between the thread's check and its sleep and
        // be missed. Drafts still pending are written before the thread ends, and m_lock is
        // released only after the join.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QByteArray DraftFile::document(const std::vector<QJsonObject> &drafts) const
{
    QJsonArray list;
    for (const auto &d : drafts)
        list.append(d);
    QJsonObject root;
    root[QStringLiteral("format")] = DraftFormat;
    root[QStringLiteral("session")] = m_session;
    root[QStringLiteral("drafts")] = list;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void DraftFile::write(const std::vector<QJsonObject> &drafts)
{
    {
        std::unique_lock lock(m_mutex);
        // Replaces drafts not yet taken: of three calls made during one disk write, only the third
        // is written. An empty array asks for the file's removal, while no value means there is
        // nothing to do.
        m_pending = drafts.empty() ? QByteArray() : document(drafts);
    }
    m_wake.notify_all();
}

void DraftFile::flush()
{
    std::unique_lock lock(m_mutex);
    // m_busy is needed as well, because m_pending is emptied before its bytes reach the disk. A
    // failed write ends the wait too and is told only by writeFailed.
    m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
}

void DraftFile::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        // Pending work is looked at before m_stop, so a last write is not lost at the end.
        if (!m_pending) {
            if (m_stop)
                return;
            continue;
        }
        const QByteArray bytes = *std::exchange(m_pending, std::nullopt);
        m_busy = true;
        // Unlocked for the disk work, so that write() need not wait for it.
        lock.unlock();
        QString failure;
        try {
            if (bytes.isEmpty())
                QFile::remove(m_path);
            else
                replaceFile(QFile::encodeName(m_path).toStdString(),
                            std::string_view(bytes.constData(), size_t(bytes.size())));
        } catch (const IoError &e) {
            failure = QString::fromLocal8Bit(e.what()).replace(u'\n', u' ');
        }
        if (!failure.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, failure] { emit writeFailed(failure); }, Qt::QueuedConnection);
        lock.lock();
        m_busy = false;
        // Drafts that came in meanwhile go first; flush() is woken once none are left.
        if (!m_pending)
            m_idle.notify_all();
    }
}

std::vector<DraftFile::Orphan> DraftFile::orphans(QStringList &setAside)
{
    std::vector<Orphan> found;
    const QDir dir(m_folder);
    // A copy that ended without drafts leaves its lock only when it was
    // killed; a lock whose process is gone is taken and so removed.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!name.startsWith(QLatin1String("drafts-")) || !name.endsWith(QLatin1String(".lock")) ||
            dir.exists(name.chopped(5) + QStringLiteral(".json")))
            continue;
        QLockFile stale(dir.filePath(name));
        // Taking the lock and letting it go removes its file; one held by a running copy stays.
        stale.setStaleLockTime(0);
        if (stale.tryLock(0))
            stale.unlock();
    }
    // Matched by hand: a name filter would compile a regular expression,
    // loading the expression library into every start for one pattern.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Time)) {
        if (!name.startsWith(QLatin1String("drafts-")) || !name.endsWith(QLatin1String(".json")))
            continue;
        const QString path = dir.filePath(name);
        if (path == m_path)
            continue;
        // A copy that still runs holds its lock.
        QLockFile owner(lockPathFor(path));
        owner.setStaleLockTime(0);
        // Does not wait: a lock that is held means the drafts are in use.
        if (!owner.tryLock(0))
            continue;
        QFile file(path);
        QJsonParseError error{};
        QJsonDocument doc;
        if (file.open(QIODevice::ReadOnly))
            doc = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        const QJsonObject root = doc.object();
        // A file that could not be opened leaves `doc` null and fails here. A missing format reads
        // as 0 and fails as well.
        const bool readable = file.error() == QFile::NoError &&
                              error.error == QJsonParseError::NoError && doc.isObject() &&
                              root.value(QStringLiteral("format")).toInt() == DraftFormat &&
                              root.value(QStringLiteral("drafts")).isArray();
        if (!readable) {
            const QString aside = path + QStringLiteral(".damaged");
            // QFile::rename does not overwrite, so an earlier damaged copy has to go first. The
            // new name no longer ends in ".json", so later starts pass it by.
            QFile::remove(aside);
            QFile::rename(path, aside);
            setAside.append(aside);
            owner.unlock();
            continue;
        }
        // Leaving the loop's body destroys `owner`, which releases the lock here too.
        if (root.value(QStringLiteral("session")).toString() != m_session)
            continue; // another session folder's work, for a start there
        Orphan orphan{path, {}};
        for (const auto &d : root.value(QStringLiteral("drafts")).toArray())
            orphan.drafts.push_back(d.toObject());
        found.push_back(std::move(orphan));
        owner.unlock();
    }
    return found;
}

void DraftFile::adopt(const Orphan &orphan)
{
    // The drafts go first: should the program end between the two, a lock left alone is cleared by
    // a later orphans().
    QFile::remove(orphan.path);
    QFile::remove(lockPathFor(orphan.path));
}
