#include "io/linewriter.h"

namespace {

// The memory of the last page kept whole, for the next: a render writes
// hundreds of pages of up to a few hundred kilobytes, and fresh memory of
// that size comes from the system a page fault at a time.
thread_local std::string t_spare;

} // namespace

LineWriter::LineWriter(const std::string &path, WhenSame whenSame)
{
    if (whenSame == WhenSame::Keep) {
        m_keepPath = path;
        m_bytes.swap(t_spare);
        m_bytes.clear();
    } else {
        m_file = std::make_unique<SafeFile>(path);
    }
    m_bytes.reserve(BlockSize + 4096);
}

LineWriter::~LineWriter()
{
    if (!m_keepPath.empty() && m_bytes.capacity() > t_spare.capacity())
        m_bytes.swap(t_spare);
}

void LineWriter::flush()
{
    m_file->write(m_bytes);
    m_bytes.clear();
}

bool LineWriter::finish()
{
    if (!m_keepPath.empty()) {
        if (fileHolds(m_keepPath, m_bytes))
            return false;
        if (WriteBatch *batch = WriteBatch::current()) {
            SafeFile::writeInBatch(*batch, m_keepPath, std::move(m_bytes));
            m_bytes = batch->spareBytes();
            return true;
        }
        m_file = std::make_unique<SafeFile>(m_keepPath);
    }
    if (!m_file)
        return false;
    flush();
    m_file->commit();
    return true;
}
