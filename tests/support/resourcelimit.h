#pragma once
// A system limit lowered for one step, as a full disk or a process out of
// file handles would meet it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <functional>

// Runs `step` with the soft limit of `resource` lowered to `limit`, then puts it back.
inline void withResourceLimit(int resource, rlim_t limit, const std::function<void()>& step) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(resource, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(resource, &lowered), 0);
    step();
    setrlimit(resource, &saved);
}
