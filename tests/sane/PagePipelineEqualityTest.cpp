/* The backend's page pipeline through scanimage and the test driver serving
 * a generated page (turned 2 degrees on a dark or a light backing, text, a
 * width in pixels that is odd), with the crop-deskew on: the pages' bytes
 * are those the earlier build gave, held here by their digests, at 1 and at
 * 8 threads of the image library. Line art with the blank-page test, gray
 * and colour. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EmulatedScanner.h"
#include "GeneratedPage.h"
#include "SaneEnv.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

/* FNV-1a over the page's size, depth and bytes. */
uint64_t Digest(const PnmImage& p) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (int v : {p.width, p.height, p.channels, p.depth})
        for (int k = 0; k < 4; ++k) add(uint8_t(v >> (8 * k)));
    for (uint8_t b : p.data) add(b);
    return h;
}

struct Case {
    const char* what;
    scangen::Backing backing;
    const char* args;
    uint64_t digest;
};

}  // namespace

TEST(SanePagePipelineEquality, CroppedPagesAsTheEarlierBuildGaveThem) {
    const Case cases[] = {
        {"line art, blank-page test, black background", scangen::Backing::Dark,
         "--mode Lineart --bg-setting \"Black Background\" --blank-page-removal=yes", 0x0da742ecab417b0bull},
        {"line art, white background", scangen::Backing::Light, "--mode Lineart --bg-setting \"White Background\"",
         0x444985bd5b26fcdcull},
        {"gray, black background", scangen::Backing::Dark, "--mode Gray --bg-setting \"Black Background\"",
         0x3f3727e83a49313eull},
        {"colour, automatic background", scangen::Backing::Dark, "--mode Color", 0xad5e93e0b6fdb7faull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaneEnv env;
        int w = 0, h = 0;
        ASSERT_TRUE(WriteGeneratedPage(env.Root() + "/source.ppm", c.backing, &w, &h));
        ASSERT_EQ(w % 2, 1);
        env.Driver("page_file", env.Root() + "/source.ppm");
        env.Driver("width", std::to_string(w));
        env.Driver("length", std::to_string(h));
        env.Driver("sides", "4");
        for (int threads : {1, 8}) {
            const std::string name = "page" + std::to_string(threads) + ".pnm";
            std::string out, err;
            const int status = env.Scanimage(std::string("-d ") + kNet +
                                                 " --source \"ADF Front\" --resolution 300 --autocropdeskew=yes " +
                                                 c.args + " --format=pnm -o " + env.Root() + "/" + name,
                                             &out, &err, "OMP_NUM_THREADS=" + std::to_string(threads));
            ASSERT_EQ(status, 0) << err;
            const PnmImage page = ReadPnm(env.Root() + "/" + name);
            ASSERT_GT(page.width, 0) << err;
            EXPECT_LT(page.width, w) << "the page was not cropped";
            EXPECT_EQ(Digest(page), c.digest) << threads << " threads";
        }
    }
}
