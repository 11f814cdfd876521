#pragma once

#include <cstddef>
#include <functional>

// Runs `job(0)` to `job(count - 1)`, each once, on as many threads as the
// machine has cores (this one among them), and returns when all are done.
// A job must not throw; jobs take their numbers in order.
void onEveryCore(std::size_t count, const std::function<void(std::size_t)> &job);
