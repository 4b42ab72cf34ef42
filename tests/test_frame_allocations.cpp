// The frame loop allocates nothing: every C++ allocation of this process
// goes through the counting operator new below, and once the Projects are
// loaded, drawing frames of the main show, of the loading display and of
// every effect type must not reach it from our own code. Allocations the GL
// driver makes for itself (llvmpipe compiles its shaders with LLVM, in C++)
// are told apart by the call stack: the innermost caller outside the C++
// library lies in a shared library, not in this executable.
#include "data/embedded.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "project/project.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "shell/shell.h"
#include "support/gl_context.h"
#include "support/perf_fixtures.h"
#include "timeline/event.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

extern "C" char __executable_start;
extern "C" char etext;

namespace {

std::atomic<bool> counting{false};
std::atomic<long> ownAllocations{0}, driverAllocations{0};
// The first few places in our code that allocated, for the failure message.
constexpr int siteCount = 8;
void* sites[siteCount];
std::atomic<int> sitesSeen{0};

bool inExecutable(void* address) {
    return address >= static_cast<void*>(&__executable_start) && address < static_cast<void*>(&etext);
}

// The code of libstdc++, found before counting starts.
struct CodeRange {
    uintptr_t begin, end;
};
CodeRange cxxLibrary[8];
int cxxLibraryRanges = 0;

void findCxxLibrary() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libstdc++")) return 0;
            for (int k = 0; k < info->dlpi_phnum && cxxLibraryRanges < 8; ++k) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[k];
                if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X))
                    cxxLibrary[cxxLibraryRanges++] = {info->dlpi_addr + ph.p_vaddr,
                                                      info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
            }
            return 1;
        },
        nullptr);
}

// Frames of the C++ library: libstdc++ itself, or the std:: template code
// this executable holds, which the driver's own C++ may call into as well.
bool inCxxLibrary(void* address) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    for (int k = 0; k < cxxLibraryRanges; ++k)
        if (a >= cxxLibrary[k].begin && a < cxxLibrary[k].end) return true;
    if (!inExecutable(address)) return false;
    Dl_info info;
    const char* name = dladdr(address, &info) ? info.dli_sname : nullptr;
    return name && (std::strncmp(name, "_ZNSt", 5) == 0 || std::strncmp(name, "_ZSt", 4) == 0 ||
                    std::strncmp(name, "_ZNKSt", 6) == 0);
}

void record(void* site) {
    const int k = sitesSeen.fetch_add(1);
    if (k < siteCount) sites[k] = site;
    ++ownAllocations;
}

// caller: the return address of operator new. The first caller outside the
// C++ library decides whose allocation it is.
void classify(void* caller) {
    if (!inCxxLibrary(caller)) {
        if (inExecutable(caller)) record(caller);
        else ++driverAllocations;
        return;
    }
    void* frames[64];
    const int n = backtrace(frames, 64);
    int i = 0;
    while (i < n && frames[i] != caller) ++i;
    for (; i < n; ++i) {
        if (inCxxLibrary(frames[i])) continue;
        if (inExecutable(frames[i])) return record(frames[i]);
        break;
    }
    ++driverAllocations;
}

void* allocate(std::size_t size, std::size_t alignment, void* caller) {
    static thread_local bool walking = false;  // the stack walk does not count itself
    if (counting.load(std::memory_order_relaxed) && !walking) {
        walking = true;
        classify(caller);
        walking = false;
    }
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment > alignof(std::max_align_t)) {
        if (posix_memalign(&p, alignment, size) != 0) p = nullptr;
    } else {
        p = std::malloc(size);
    }
    return p;
}

}  // namespace

// The replacements pair malloc with free themselves; GCC takes the frees
// for mismatched deletes.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#define CALLER __builtin_return_address(0)
void* operator new(std::size_t size) {
    if (void* p = allocate(size, 0, CALLER)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size, 0, CALLER)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t a) {
    if (void* p = allocate(size, std::size_t(a), CALLER)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    if (void* p = allocate(size, std::size_t(a), CALLER)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0, CALLER);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0, CALLER);
}
#undef CALLER
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// Counts the allocations our own code makes in what runs inside; the
// message names where they came from.
struct Allocations {
    long own = 0, driver = 0;
    std::string sites;
};

template <class F>
Allocations allocationsDuring(F f) {
    if (cxxLibraryRanges == 0) {
        findCxxLibrary();
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before counting starts
    }
    ownAllocations = driverAllocations = 0;
    sitesSeen = 0;
    counting = true;
    f();
    counting = false;
    Allocations a{ownAllocations.load(), driverAllocations.load(), {}};
    const int n = std::min(sitesSeen.load(), siteCount);
    if (n > 0) {
        char** names = backtrace_symbols(sites, n);
        for (int i = 0; i < n && names; ++i) a.sites += std::string("\n  ") + names[i];
        std::free(names);
    }
    return a;
}

void drawFrame(ProjectLists& lists, int32_t clock) {
    platformFreezeClock(true, uint32_t(clock) * 10u);
    drawShowFrame(clock, lists);
    platformSwapBuffers();
}

// Every event's first and last time, and a stretch of consecutive 60 fps
// frames from the start of the first event of each effect type (effects
// that carry state from frame to frame), in order: every event draws at
// least once, every effect type over several frames in a row, without
// playing the whole show.
std::vector<int32_t> framesCovering(const ProjectLists& lists) {
    std::set<int32_t> clocks;
    std::set<int> typesStretched;
    for (int i = 0; i < lists.eventCount; ++i) {
        const Event& e = lists.events[i];
        clocks.insert(e.start);
        clocks.insert(e.end);
        if (!typesStretched.insert(e.type).second) continue;
        for (int frame = 1; frame <= 12; ++frame)
            clocks.insert(std::min(e.end, e.start + frame * 100 / 60));
    }
    return std::vector<int32_t>(clocks.begin(), clocks.end());
}

struct Shows {
    ProjectLists loading, main, effects;
};

Shows& shows() {
    static Shows* s = [] {
        useOffscreenContext(320, 240);
        Shows* loaded = new Shows;
        EmbeddedImage loading = embeddedLoadingProject();
        loadProjectImage(loading.data, loading.size, loaded->loading);
        loadState.loadingShow = &loaded->loading;
        EmbeddedImage main = embeddedMainProject();
        loadProjectImage(main.data, main.size, loaded->main);
        const std::vector<uint8_t> effects = effectTypesProject();
        loadProjectImage(effects.data(), effects.size(), loaded->effects);
        return loaded;
    }();
    useOffscreenContext(320, 240);
    return *s;
}

}  // namespace

// The hook itself: allocations made here, directly or through the C++
// library, count as ours.
TEST(FrameAllocations, HookCountsOurAllocations) {
    std::vector<int>* vector = nullptr;
    std::string* text = nullptr;
    const Allocations a = allocationsDuring([&] {
        vector = new std::vector<int>(1000);
        text = new std::string(200, 'x');
        text->append(400, 'y');
    });
    EXPECT_EQ(a.own, 5) << a.sites;  // two objects, their buffers, the grown string
    EXPECT_EQ(a.driver, 0);
    delete vector;
    delete text;
}

TEST(FrameAllocations, MainShowFramesAllocateNothing) {
    Shows& s = shows();
    const std::vector<int32_t> clocks = framesCovering(s.main);
    shell.input.quitRequested = false;
    const Allocations a = allocationsDuring([&] {
        for (int32_t clock : clocks) drawFrame(s.main, clock);
    });
    platformFreezeClock(false, 0);
    shell.input.quitRequested = false;
    EXPECT_EQ(a.own, 0) << "over " << clocks.size() << " frames of the main show, from:" << a.sites;
    std::printf("%zu frames of the main show: %ld allocations by the GL driver\n", clocks.size(),
                a.driver);
}

TEST(FrameAllocations, LoadingDisplayAllocatesNothing) {
    Shows& s = shows();
    // What reportLoadProgress draws while the main Project loads.
    const Allocations a = allocationsDuring([&] {
        for (int32_t t = 0; t <= 1000; t += 10) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            dispatchShowEvents(t, s.loading);
            platformSwapBuffers();
        }
    });
    EXPECT_EQ(a.own, 0) << "from:" << a.sites;
}

TEST(FrameAllocations, EveryEffectTypeAllocatesNothing) {
    Shows& s = shows();
    for (int type : effectTypesShown()) {
        const int32_t middle = effectTypeClock(type);
        const Allocations a = allocationsDuring([&] {
            for (int32_t clock = middle - 50; clock <= middle + 49; clock += 11)
                drawFrame(s.effects, clock);
        });
        EXPECT_EQ(a.own, 0) << effectTypeName(type) << ", from:" << a.sites;
    }
    platformFreezeClock(false, 0);
    shell.input.quitRequested = false;
}
