#include "io/linewriter.h"

void LineWriter::flush()
{
    m_file->write(m_bytes);
    m_bytes.clear();
}

void LineWriter::finish()
{
    if (!m_file)
        return;
    flush();
    m_file->commit();
}
