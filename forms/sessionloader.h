#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class ReviewStore;

// Reads the session files on a thread of its own, once, and reports when it
// is done, so the window can show itself first. What the reading used and
// let go of is given back to the system once the thread has ended.
class SessionLoader : public QObject
{
    Q_OBJECT

public:
    explicit SessionLoader(QObject *parent = nullptr);
    ~SessionLoader() override;

    // Begins the reading; later calls do nothing.
    void start();
    bool started() const { return m_started; }

    // For tests: runs on the reading thread before the session is read.
    static std::function<void()> &hook();

signals:
    // The session as read; `trouble` says what could not be read, if
    // anything did not.
    void loaded(std::shared_ptr<ReviewStore> store, const QString &trouble);

private:
    void finish(std::shared_ptr<ReviewStore> store, const QString &trouble);

    std::thread m_thread;
    bool m_started = false;
};
