// Waiting on atomic words with WaitOnAddress and WakeByAddressAll.
#include "platform/thread_wait.h"
#include "platform/win32/win32_local.h"

#include <synchapi.h>

// Puts threads to sleep while a four-byte atomic word holds an expected value and wakes all its
// waiters at once; the assertion ties the atomics to the size WaitOnAddress compares.
static_assert(sizeof(std::atomic<uint32_t>) == 4 && sizeof(std::atomic<int>) == 4);

void atomicWait(std::atomic<uint32_t>& word, uint32_t old) {
    // The wait can end with the word unchanged, so callers must test their condition again.
    if (word.load(std::memory_order_acquire) == old)
        WaitOnAddress(reinterpret_cast<volatile void*>(&word), &old, sizeof old, INFINITE);
}
void atomicWait(std::atomic<int>& word, int old) {
    if (word.load(std::memory_order_acquire) == old)
        WaitOnAddress(reinterpret_cast<volatile void*>(&word), &old, sizeof old, INFINITE);
}
void atomicWakeAll(std::atomic<uint32_t>& word) { WakeByAddressAll(reinterpret_cast<void*>(&word)); }
void atomicWakeAll(std::atomic<int>& word) { WakeByAddressAll(reinterpret_cast<void*>(&word)); }
