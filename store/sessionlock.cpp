#include "store/sessionlock.h"

#include "store/ownfiles.h"

#include "io/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SessionLock::SessionLock(const std::string &folder)
{
    const std::string path =
        osPath(folder.empty() || folder == "." ? SessionLockName : folder + "/" + SessionLockName);
    // Never through a link, and never waiting on a FIFO put there.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (m_fd < 0)
        return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::InUse : State::Unavailable;
    ::close(m_fd);
    m_fd = -1;
}

SessionLock::~SessionLock()
{
    // The file stays: removing it could let a third copy lock a new file
    // while a second still waits on this one.
    if (m_fd >= 0)
        ::close(m_fd);
}
