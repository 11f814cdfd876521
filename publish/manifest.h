#pragma once

#include "io/filedescriptor.h"
#include "publish/publishplan.h"

#include <chrono>
#include <string>

// What was published from a site to one target, kept in the site's
// publishing records folder. Each file sent or deleted is added to it as it
// goes, so a publish that is stopped resumes where it stopped; a completed
// publish writes it whole again, shorter. Files sent in quick succession are
// written down together, at most a tenth of a second late: a publish killed
// outright sends those again, which costs time and loses nothing.
class ManifestFile
{
public:
    // The record of `targetUrl` (without a password) for `siteFolder`.
    ManifestFile(const std::string &siteFolder, const std::string &targetUrl);
    ~ManifestFile();
    ManifestFile(const ManifestFile &) = delete;
    ManifestFile &operator=(const ManifestFile &) = delete;

    const std::string &path() const { return m_path; }
    // What the file says, or nothing when there is none. Throws IoError when
    // it cannot be read; lines it cannot make sense of are skipped (a stopped
    // write's last line), which at worst sends those files again.
    // `mark` receives the mark this site last left on the server.
    Manifest load(std::string *mark = nullptr) const;
    void recordMark(const std::string &mark);
    void recordSent(const std::string &file, const ManifestEntry &entry);
    void recordDeleted(const std::string &file);
    // Writes down files sent a while ago and not yet written down.
    void catchUp();
    // Replaces the record by `manifest` and the last mark, whole.
    void rewrite(const Manifest &manifest);

private:
    void append(const std::string &line);
    void writePending();

    std::string m_folder;
    std::string m_path;
    std::string m_target;
    FileDescriptor m_journal;
    std::string m_mark;
    std::string m_pending; // lines of files sent, not yet written
    std::chrono::steady_clock::time_point m_lastWritten;
};
