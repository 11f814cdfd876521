/*
 * Counts and names file operations while a plan is set, and fails those in its range.
 */
#include "io/faultplan.h"

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

FaultPlan *g_faultPlan = nullptr;
// A batch writes its files on a thread of its own.
std::mutex g_faultMutex;

} // namespace

bool injectedFault(const char *step)
{
    if (!g_faultPlan)
        return false;
    const std::lock_guard lock(g_faultMutex);
    const int op = ++g_faultPlan->operations;
    g_faultPlan->steps.emplace_back(step);
    // With failAt 3 and failCount 2, operations 3 and 4 fail. The defaults fail none, since
    // counting starts at 1.
    if (op < g_faultPlan->failAt || op >= g_faultPlan->failAt + g_faultPlan->failCount)
        return false;
    if (g_faultPlan->stopProcess)
        ::_exit(StoppedByFaultPlan);
    errno = g_faultPlan->error;
    return true;
}

void setFaultPlan(FaultPlan *plan)
{
    g_faultPlan = plan;
}
