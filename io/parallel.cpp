/*
 * Threads share one atomic counter and each takes the next number until none is left, so a slow
 * job holds up only the thread running it.
 */
#include "io/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void onEveryCore(std::size_t count, const std::function<void(std::size_t)> &job)
{
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < count;)
            job(i);
    };
    // hardware_concurrency() may give 0, hence the floor of one; a count of 0 starts no thread.
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
}
