/* The machine-readable-zone reader's first load through the built library:
 * detections that start together all find the database the first one
 * loads from the library's folder. */
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Imvara.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

namespace {

using DetectFn = long (*)(const uint8_t*, void*, NIDATA*, void*, long*);

TEST(MachineReadableLoad, DetectionsBesideTheFirstLoadWaitForIt) {
    if (!std::filesystem::exists(MRD_DATABASE_PATH)) GTEST_SKIP() << "the build made no recognition database";
    vexo_test::TempDir dir;
    std::filesystem::copy_file(MRD_DATABASE_PATH, dir.file("MRDAllDatabase"));
    vexo_test::LoadedLibrary lib(dir.path());
    lib.Load();
    const auto detect = lib.Get<DetectFn>("MachineReadableDetection");
    ASSERT_TRUE(detect);
    /* A blank page: with the database loaded it has no zone (-4002). */
    const std::vector<uint8_t> page(400 * 300, 255);
    constexpr int kThreads = 4;
    long results[kThreads] = {}, statuses[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            NIDATA ni{};
            ni.InImage.ScanMode = 2, ni.InImage.BitsPerPixel = 8;
            ni.InImage.Pixel = 400, ni.InImage.Line = 300, ni.InImage.BytesPerLine = 400;
            ni.InImage.XRes = ni.InImage.YRes = 200;
            alignas(8) uint8_t record[173] = {};
            results[t] = detect(page.data(), record, &ni, nullptr, &statuses[t]);
        });
    for (auto& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], -4002) << t;
        EXPECT_EQ(statuses[t], -1015) << t;
    }
}

}  // namespace
