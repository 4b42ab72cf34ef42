// libFuzzer entry: every input is loaded as a Project image through the
// checked stream, exactly as brimlight-tool validate loads an outside file.
// Each load is released again, as the preview's reload releases a damaged
// one; the particle buffers a load replaces are not, so run with
// -detect_leaks=0.
#include "tool/tool.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!startOffscreenEngine(64, 48, &error)) {
        std::fprintf(stderr, "fuzz-project: %s\n", error.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    ProjectLists lists;
    StreamDiagnostics diag;
    // Budgets far below validate's keep every run short, so that runs go
    // into the hundreds per second: what a mutation can reach is the
    // reading and checking of records, not hours of texture work. The
    // embedded shows' seeds without their textures stay within them.
    diag.budgetLimit[BudgetTexturePixels] = int64_t(32) << 20;
    diag.budgetLimit[BudgetMeshWork] = int64_t(1) << 20;
    diag.budgetLimit[BudgetIsosurfaces] = 2;
    diag.budgetLimit[BudgetMemory] = int64_t(128) << 20;
    loadCheckedProject(bytes, lists, diag);
    releaseProject(lists);
    return 0;
}
