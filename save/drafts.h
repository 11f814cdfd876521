#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The unsaved work of this running copy of the program, kept in a drafts file
// in the user's data folder: JSON, UTF-8, exactly what was typed. Each running
// copy has a file of its own and holds a lock beside it, so two copies never
// touch each other's drafts; a file whose copy no longer runs is an orphan,
// restored by the next start in the same session folder.
//
// Writes go to a thread of their own, so no keystroke waits for the disk;
// the latest drafts given are the ones written. A draft never touches a
// session file or a page.
class DraftFile : public QObject
{
    Q_OBJECT

public:
    // `folder`: where drafts live (created when missing). `session`: the
    // session folder the drafts belong to.
    DraftFile(QString folder, QString session, QObject *parent = nullptr);
    ~DraftFile() override; // waits for the last write

    // The drafts of the forms with unsaved work, one object each; an empty
    // list removes the file. Written soon, in the background.
    void write(const std::vector<QJsonObject> &drafts);
    // Waits until everything given to write() is on disk.
    void flush();

    struct Orphan
    {
        QString path; // removed by adopt()
        std::vector<QJsonObject> drafts;
    };
    // The drafts left by copies that no longer run, for this session folder.
    // A file that cannot be read, is damaged or from a newer version is set
    // aside as "<name>.damaged" and named in `setAside`.
    std::vector<Orphan> orphans(QStringList &setAside);
    // Removes an orphan's file once its drafts are in this copy's own file.
    void adopt(const Orphan &orphan);

    QString path() const { return m_path; }

signals:
    // A write failed; `reason` says why. Emitted in the window's thread.
    void writeFailed(const QString &reason);

private:
    void run();
    QByteArray document(const std::vector<QJsonObject> &drafts) const;

    QString m_folder;
    QString m_session;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<QByteArray> m_pending; // empty array: remove the file
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
