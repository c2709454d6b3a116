/* The paper-edge search on pages whose thumbnail is shared out over the
 * threads by rows: on eight threads the thumbnail, its copy, the histogram
 * hills, the paper rectangle and the record are those of one thread, on
 * light and dark backings, gray and colour, odd widths and padded rows. */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <string>
#include <vector>

#include "InkPages.h"
#include "lThreshold/LTInternal.h"

namespace {

using pagegen::Layout;

struct Edge {
    int32_t result;
    imva::lt::Rect64 rect;
    int32_t peak[10], end[10];
    std::vector<uint8_t> buffer;
    NIDATA ni;
};

Edge Detect(const lttest::Scan& s, int threads) {
    const uint32_t W = s.ni.InImage.Pixel, H = s.ni.InImage.Line;
    const int32_t d = 3; /* 300 dpi */
    Edge e{};
    e.ni = s.ni;
    /* Filled, so that a byte the search does not write shows as itself. */
    e.buffer.assign(size_t(W / d + 1) * (H / d + 1), 0x5A);
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    e.result = imva::lt::DetectPaperEdge(s.page.data.data(), e.buffer.data(), &e.ni, W, H, d, &e.rect, 0, e.peak,
                                         e.end);
    omp_set_num_threads(before);
    return e;
}

TEST(PaperEdgeThreads, EightThreadsFindWhatOneFinds) {
    const struct {
        lttest::Kind kind;
        double w, h;
        Layout layout;
        int pad;
    } cases[] = {
        {lttest::Kind::Text, 8.27, 5.9, Layout::Rgb24, 3},
        {lttest::Kind::DarkBacking, 7.01, 6.0, Layout::Gray8, 1},
        {lttest::Kind::DarkBacking, 6.67, 5.5, Layout::Rgb24, 0},
        {lttest::Kind::Shaded, 6.0, 5.0, Layout::Xrgb32, 2},
    };
    uint32_t seed = 31;
    for (const auto& c : cases) {
        const lttest::InkPage page = lttest::MakeInkPage(c.kind, 300, seed++, c.w, c.h);
        lttest::Scan s = lttest::ScanOf(page, c.layout);
        const size_t bpl = s.page.bytesPerLine, padded = bpl + size_t(c.pad);
        std::vector<uint8_t> data(padded * size_t(page.height), 0x77);
        for (int y = 0; y < page.height; ++y) std::memcpy(&data[size_t(y) * padded], &s.page.data[size_t(y) * bpl], bpl);
        s.page.data.swap(data);
        s.page.bytesPerLine = uint32_t(padded), s.ni.InImage.BytesPerLine = uint32_t(padded);
        const std::string what = "kind " + std::to_string(int(c.kind)) + ", " + std::to_string(page.width) + "x" +
                                 std::to_string(page.height) + " layout " + std::to_string(int(c.layout));
        const Edge one = Detect(s, 1), eight = Detect(s, 8);
        ASSERT_EQ(eight.result, one.result) << what;
        EXPECT_EQ(std::memcmp(&eight.rect, &one.rect, sizeof one.rect), 0) << what;
        EXPECT_EQ(std::vector<int32_t>(eight.peak, eight.peak + 10), std::vector<int32_t>(one.peak, one.peak + 10)) << what;
        EXPECT_EQ(std::vector<int32_t>(eight.end, eight.end + 10), std::vector<int32_t>(one.end, one.end + 10)) << what;
        EXPECT_EQ(eight.buffer, one.buffer) << what;
        EXPECT_EQ(std::memcmp(&eight.ni, &one.ni, sizeof one.ni), 0) << what;
    }
}

}  // namespace
