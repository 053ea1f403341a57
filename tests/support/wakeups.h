#pragma once
// How often a process woke: the context switches of all its threads so far
// (each sleep a thread wakes from ends in one), read from /proc.
#include <sys/types.h>

long contextSwitches(pid_t pid);
