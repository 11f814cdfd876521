#pragma once

#include <string>

// Marks a session folder as in use by this running copy of the program, so
// a second copy started in the same folder can tell and keep from saving
// over the first one's reviews. The mark is a lock the system holds on a
// file in the folder (SessionLockName): it goes when the process ends, by a
// crash too, so a folder is never left marked.
class SessionLock
{
public:
    enum class State {
        Held,        // this copy has the folder
        InUse,       // another running copy has it
        Unavailable, // no lock file can be made here (a read-only folder)
    };

    explicit SessionLock(const std::string &folder);
    ~SessionLock();
    SessionLock(const SessionLock &) = delete;
    SessionLock &operator=(const SessionLock &) = delete;

    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
};
