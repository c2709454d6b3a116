/* The background measurements log their status on every exit, refusals and
 * the formats they leave alone included. */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CDC/CDCGetBackground.h"
#include "TempDir.h"
#include "core/ImvaLifecycle.h"

using namespace imva;

TEST(BackgroundRefusals, EveryExitLogsItsStatus) {
    // Sized for the widest layout used, 10 lines of 300 bytes; the 16-bit case reads lines of 200
    // bytes, 2000 of these 3000, so no stride and height reach past the end.
    const std::vector<uint8_t> px(100 * 10 * 3, 128);
    int a = 0, b = 0, c = 0, d = 0;
    // Only depth, stride, horizontal resolution and one output pointer vary, so each refusal has a
    // single cause: 49 dpi in one case, the null pointer in the other.
    auto black = [&](int depth, int stride, int resX, int* value) {
        return cdcCheckBlackBackground(px.data(), depth, 1, 0, 100, 10, stride, resX, 100, &a, value, &c, &d, 24, 6,
                                       0.02, 0.6);
    };
    struct Case {
        const char* line;
        int status;
        std::function<int()> run;
    } cases[] = {
        {"cdcGetWBPoint MSGOut: -2\n", -2,
         [&] { return cdcGetWBPoint(px.data(), 8, 3, 1, 0, 10, 300, 100, 100, &a, &b); }},
        {"cdcGetWBPoint MSGOut: -2\n", -2,
         [&] { return cdcGetWBPoint(px.data(), 8, 3, 1, 100, 10, 300, 100, 100, nullptr, &b); }},
        {"cdcGetWBPoint MSGOut: 1\n", 1,
         [&] { return cdcGetWBPoint(px.data(), 8, 1, 0, 100, 10, 100, 100, 100, &a, &b); }},
        {"cdcCheckBlackBackground MSGOut: -2\n", -2,
         [&] { return black(8, 100, 49, &b); }},
        {"cdcCheckBlackBackground MSGOut: -2\n", -2,
         [&] { return black(8, 100, 100, nullptr); }},
        {"cdcCheckBlackBackground MSGOut: 1\n", 1,
         [&] { return black(16, 200, 100, &b); }},
        {"cdcGetBackground MSGOut: -2\n", -2,
         [&] {
             std::vector<uint8_t> out(px.size());
             // Of the two null outputs the first, the zone height, is what gets refused; the last
             // one is optional.
             return cdcGetBackground(px.data(), out.data(), 100, 10, 8, 1, 0, 100, 100, 100, 4, 100, 18, 12, nullptr,
                                     nullptr);
         }},
    };
    for (const Case& k : cases) {
        // A fresh directory for each case: several cases expect the same line, and one left by an
        // earlier run would satisfy the search.
        vexo_test::TempDir logs;
        SetDebugMode(5, logs.path().c_str());
        const int r = k.run();
        SetDebugMode(0, "");
        EXPECT_EQ(r, k.status) << k.line;
        EXPECT_NE(vexo_test::ReadFile(logs.file("DebugLog.Log")).find(k.line), std::string::npos) << k.line;
    }
}
