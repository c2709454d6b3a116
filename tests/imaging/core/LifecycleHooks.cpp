/* The library's first initialisation and last termination run the
 * patch-code module's stop hook. The hook does nothing a test can see, so
 * this program links it wrapped (-Wl,--wrap) and counts its calls. */
#include <gtest/gtest.h>

#include "ImvaLifecycle.h"

namespace {
int gStops = 0;
}

extern "C" void __real__ZN4imva7pcrStopEv();
extern "C" void __wrap__ZN4imva7pcrStopEv() {
    ++gStops;
    __real__ZN4imva7pcrStopEv();
}

TEST(LifecycleHooks, TheModuleResetRunsThePatchCodeStopHook) {
    const struct {
        const char* step;
        bool initialise;
        int stops;
    } steps[] = {
        {"first initialisation", true, 1},
        {"nested initialisation", true, 0},
        {"termination that leaves one", false, 0},
        {"last termination", false, 1},
        {"termination without initialisation", false, 1},
    };
    for (const auto& s : steps) {
        gStops = 0;
        if (s.initialise)
            EXPECT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr), 0) << s.step;
        else
            EXPECT_EQ(imva::TerminateLib(), 0) << s.step;
        EXPECT_EQ(gStops, s.stops) << s.step;
    }
}
