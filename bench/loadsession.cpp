// One fresh process's worth of loading, for bench/load.sh: with "load", the
// session files of the current folder go into the review store as the
// program reads them at its start; with "split", the same files are only
// read, the same way into the same kind of memory (FileBytes, in the same
// pieces), and every line end in them is found with memchr, the least any
// loader must do. Prints the time taken and the process's peak resident
// memory.
#include "io/fileio.h"
#include "store/reviewkind.h"
#include "store/sessionfiles.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

int main(int argc, char **argv)
{
    const bool split = argc > 1 && std::strcmp(argv[1], "split") == 0;
    const auto t0 = std::chrono::steady_clock::now();
    size_t count = 0;
    std::unique_ptr<ReviewStore> store;
    std::vector<std::unique_ptr<FileBytes>> files;
    if (split) {
        for (const auto &info : reviewKinds()) {
            files.push_back(std::make_unique<FileBytes>(info.sessionFile));
            const std::string_view bytes = files.back()->readAll();
            const char *at = bytes.data();
            const char *end = at + bytes.size();
            while (const void *lf = std::memchr(at, '\n', size_t(end - at))) {
                ++count;
                at = static_cast<const char *>(lf) + 1;
            }
        }
    } else {
        store = std::make_unique<ReviewStore>();
        loadSessionFiles(*store);
        for (const Kind kind : ReviewStore::Kinds)
            count += store->reviews(kind)[0].ReviewKind == kind;
    }
    const auto t1 = std::chrono::steady_clock::now();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld %zu\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                usage.ru_maxrss, count);
    return 0;
}
