// Sleeping on an atomic word until another thread changes it and wakes the
// waiters, as std::atomic's wait and notify_all do. On Linux they are the C++
// library's own (a futex); the Windows build's C++ library can lose wake-ups
// there, so it waits on the word with the system's WaitOnAddress.
#pragma once

#include <atomic>
#include <cstdint>

// Returns once the word no longer holds `old` (or spuriously: callers check
// again).
void atomicWait(std::atomic<uint32_t>& word, uint32_t old);
void atomicWait(std::atomic<int>& word, int old);
void atomicWakeAll(std::atomic<uint32_t>& word);
void atomicWakeAll(std::atomic<int>& word);
