/* Punch-hole detection takes no C++ memory: every block comes from the
 * library's allocator, which reports a shortage. This program's operator
 * new throws at every call while the cases run the module. */
#include <gtest/gtest.h>

#include "FailingNew.h"
#include "core/ImvaMemory.h"
#include "PHR/PHRMain.h"
#include "PunchPages.h"

namespace {

using namespace imva;

TEST(PHRCppHeap, DetectionAndRemovalSucceedWithTheCppHeapThrowing) {
    pagegen::PunchSpec spec;
    spec.dpi = 200, spec.count = 2;
    const auto page = pagegen::MakePunchedPage(spec);
    PHRHoleBoxList l{};
    uint8_t* out = nullptr;
    int detected = -1, removed = -1;
    {
        vexo_test::NewFails fails;
        detected = PHRDetectionMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &l);
        removed = PHRRemovalMain(page.rgb.data(), page.width, page.height, 200, 4, 30, 30, 30, 50, &out);
    }
    EXPECT_EQ(detected, 0);
    EXPECT_EQ(l.nCircleHoles, 2);
    EXPECT_EQ(removed, 0);
    for (int32_t* a : {l.pSquareHoles, l.pCircleHoles, l.pEllipseHoles, l.pDoublePunchHoles}) FreeMemoryBlock(a);
    FreeMemoryBlock(out);
}

}  // namespace
