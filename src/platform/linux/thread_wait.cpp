/*
 * Blocks threads while an atomic word still holds the old value; change the word before waking
 * them.
 */
#include "platform/thread_wait.h"

void atomicWait(std::atomic<uint32_t>& word, uint32_t old) {
    word.wait(old, std::memory_order_acquire);
}
void atomicWait(std::atomic<int>& word, int old) { word.wait(old, std::memory_order_acquire); }
void atomicWakeAll(std::atomic<uint32_t>& word) { word.notify_all(); }
void atomicWakeAll(std::atomic<int>& word) { word.notify_all(); }
