#include "forms/sessionloader.h"

#include "io/codepage.h"
#include "store/review.h"
#include "store/sessionfiles.h"

#include <malloc.h>

SessionLoader::SessionLoader(QObject *parent) : QObject(parent) {}

SessionLoader::~SessionLoader()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::function<void()> &SessionLoader::hook()
{
    static std::function<void()> h;
    return h;
}

void SessionLoader::start()
{
    if (std::exchange(m_started, true))
        return;
    m_thread = std::thread([this] {
        if (hook())
            hook()();
        auto store = std::make_shared<ReviewStore>();
        QString trouble;
        try {
            loadSessionFiles(*store);
        } catch (const std::exception &error) {
            trouble = fromAnsi(error.what());
        } catch (...) {
            trouble = QStringLiteral("The session files could not be read.");
        }
        QMetaObject::invokeMethod(
            this, [this, store, trouble] { finish(store, trouble); }, Qt::QueuedConnection);
    });
}

void SessionLoader::finish(std::shared_ptr<ReviewStore> store, const QString &trouble)
{
    m_thread.join();
    // What the reading thread used and let go of goes back to the system
    // rather than waiting in its allocator for a thread that has ended.
    malloc_trim(0);
    emit loaded(std::move(store), trouble);
}
