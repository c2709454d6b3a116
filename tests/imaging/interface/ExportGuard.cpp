/* No C++ exception leaves the built library: with the program's operator
 * new throwing, exports that take C++ memory answer the memory status. */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FailingNew.h"
#include "Imvara.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

namespace {

using ExportFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, long*);

NIDATA GrayPage(uint32_t w, uint32_t h) {
    NIDATA ni{};
    /* A scanner identifier longer than a short string holds. */
    memcpy(ni.Model, "0123456789ABCDEF01234567", sizeof ni.Model);
    ni.InImage.ScanMode = 2, ni.InImage.BitsPerPixel = 8, ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = w, ni.InImage.Line = h, ni.InImage.BytesPerLine = w;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.InImage.BackgroundColor = 255;
    return ni;
}

TEST(ExportGuard, CppMemoryShortageBecomesTheMemoryStatus) {
    vexo_test::TempDir dir;
    vexo_test::LoadedLibrary lib(dir.path());
    lib.Load();
    ASSERT_EQ(lib.Get<long (*)(const char*)>("InitializeLib")("test"), 0);
    const std::vector<uint8_t> page(400 * 300, 200);
    for (const char* name : {"DocumentType", "PunchHoleRemoval", "EdgeCleanup"}) {
        const auto fn = lib.Get<ExportFn>(name);
        ASSERT_TRUE(fn) << name;
        NIDATA ni = GrayPage(400, 300);
        uint8_t* out = nullptr;
        long status = 0, result = 0;
        bool thrown = false;
        {
            vexo_test::NewFails fails;
            try {
                result = fn(page.data(), &out, &ni, nullptr, &status);
            } catch (...) {
                thrown = true;
            }
        }
        EXPECT_FALSE(thrown) << name;
        EXPECT_EQ(result, -4001) << name;
        EXPECT_EQ(status, -1012) << name;
        lib.Get<long (*)(void*)>("FreeMemory")(out);
    }
    lib.Get<long (*)()>("TerminateLib")();
}

}  // namespace
