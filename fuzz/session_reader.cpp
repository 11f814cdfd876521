// Session file reader: any bytes are read without a crash, never past slot or
// line 150, and what was kept is written and read back unchanged. Read from
// a file a few bytes at a time, as the program reads its session, the same
// bytes give the same records, field for field.
#include "store/sessionfiles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const Kind kinds[] = {Kind::Quake, Kind::Quake2, Kind::Inspection};
    const Kind kind = kinds[data[0] % 3];
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    // Two collections for the whole run; only the slots a run fills are
    // emptied after it (the records read, and the one a fault cut off), so a
    // run costs what the reader does.
    static const auto read = std::make_unique<TReviewCollection>();
    static const auto again = std::make_unique<TReviewCollection>();
    static const auto fromFile = std::make_unique<TReviewCollection>();
    struct EmptyAfter
    {
        TReviewCollection &reviews;
        int used = 0;
        ~EmptyAfter()
        {
            for (int i = 0; i <= used && i < SlotCount; ++i)
                reviews[static_cast<size_t>(i)] = TReview();
        }
    } emptyRead{*read}, emptyAgain{*again}, emptyFromFile{*fromFile};

    const SessionReadResult result = readSessionRecords(bytes, *read, kind);
    emptyRead.used = result.records;
    if (result.records < 0 || result.records > SlotCount)
        std::abort();

    // One input in four is read again from a file in memory, opened by its
    // name like any session file, in pieces of 1 to 16 bytes; a file costs
    // the fuzzer some ten times the runs of a string.
    if (data[0] / 3 % 4 == 0) {
        static const int fd = memfd_create("session", 0);
        if (fd < 0 || ftruncate(fd, 0) != 0 ||
            pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        const size_t piece = 1 + data[0] / 12 % 16;
        const SessionReadResult third = readSessionRecords(
            readSessionText("/proc/self/fd/" + std::to_string(fd), piece), *fromFile, kind);
        emptyFromFile.used = third.records;
        if (third.records != result.records || third.damaged != result.damaged ||
            third.problem.line != result.problem.line || third.problem.text != result.problem.text)
            std::abort();
        for (int i = 0; i <= result.records && i < SlotCount; ++i) {
            if (!((*fromFile)[static_cast<size_t>(i)] == (*read)[static_cast<size_t>(i)]))
                std::abort();
        }
    }

    const std::string written = sessionFileBytes(*read, kind);
    const SessionReadResult second = readSessionRecords(written, *again, kind);
    emptyAgain.used = second.records;
    if (second.damaged)
        std::abort();
    // The records of the kind come back in order and unchanged.
    size_t next = 0;
    for (const TReview &r : *read) {
        if (r.ReviewKind != kind)
            continue;
        if (!((*again)[next] == r))
            std::abort();
        ++next;
    }
    if (static_cast<int>(next) != second.records)
        std::abort();
    return 0;
}
