/* Small random pages through the camera module's routines: gray
 * conversion with any depth, rotation into any window with any offsets,
 * angle, type and pixel forms, the boundary tracers and the four-corner
 * warp with corners anywhere, and both page finders on the page taken as
 * a photograph. The first 16 bytes choose the case; the rest
 * fills the page. */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CDFC/CropDeskewForCamera.h"
#include "FuzzPage.h"
#include "core/ImvaMemory.h"

namespace {

// The highest fixed read is data[14], in the window and corner cases, so the size check on entry
// covers every case.
constexpr size_t kHeader = 16;

}  // namespace

// Each input runs one case of the switch on one page. Results are used only to decide what to
// free, so a run fails by crashing or by a sanitizer's report, not by a check made here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const fuzz_page::Fold fold(data, size);
    const int32_t w = int32_t(fold(1 + data[1] % 64)), h = int32_t(fold(1 + data[2] % 64));
    // Scan mode and bit depth are drawn from separate bytes, so the record can pair values that do
    // not belong together, such as mode 1 with 32 bits. The index moduli are written as literals
    // and must follow the table lengths.
    static const uint8_t kModes[] = {1, 2, 4, 8, 16, 0, 0x84, 3};
    static const uint8_t kBits[] = {1, 8, 24, 32, 16, 0};
    NIDATA ni;
    std::memset(&ni, 0, sizeof(ni));
    ni.InImage.ScanMode = kModes[data[3] % 8];
    ni.InImage.BitsPerPixel = kBits[data[4] % 6];
    ni.InImage.Pixel = uint32_t(w);
    ni.InImage.Line = uint32_t(h);
    ni.OutImage.OutMode = kModes[data[5] % 8];
    ni.OutImage.Gray.ColorFilter = data[6] % 5;
    /* Every buffer is as large as the largest pixel form needs. */
    std::vector<uint8_t> page(size_t(w) * size_t(h) * 4);
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    // The body repeats until the page is full; a header-only input gives a zero page, and the test
    // on n also avoids a modulo by zero.
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? body[i % n] : 0;

    switch (data[0] % 6) {
        case 0: {
            std::vector<uint8_t> gray(size_t(w) * size_t(h));
            imva::CDFCColor2Gray(gray.data(), page.data(), data[7] % 7, data[8] % 7, data[9] % 7, &ni);
            break;
        }
        case 1: {
            // Left and top run from -8 to 71 while the page sides stop at 64, so a window can
            // start before the page or wholly past it.
            const int32_t left = int32_t(data[7] % 80) - 8, top = int32_t(data[8] % 80) - 8;
            const int32_t right = left + int32_t(data[9] % 80), bottom = top + int32_t(data[10] % 80);
            // A signed byte in sixteenths: -8.0 to 7.9375.
            const double angle = (int32_t(int8_t(data[11])) / 16.0);
            const int32_t type = 1 + data[12] % 4;
            const int32_t cols = right - left > 0 ? right - left : 0, rows = bottom - top > 0 ? bottom - top : 0;
            // A window may have no columns or rows; the extra byte keeps out.data() a real pointer
            // even then.
            std::vector<uint8_t> out(size_t(cols) * size_t(rows) * 4 + 1);
            imva::CDFCDeskewOnly(page.data(), w, h, left, top, right, bottom, angle, out.data(), type,
                                 int32_t(int8_t(data[13])), int32_t(int8_t(data[14])), &ni);
            break;
        }
        case 2: {
            std::vector<uint8_t> two(size_t(w) * size_t(h)), labels(two.size());
            // Only the low bit of the first w * h page bytes counts, giving a strict 0 or 255
            // image.
            for (size_t i = 0; i < two.size(); ++i) two[i] = page[i] & 1 ? 255 : 0;
            // The first trace starts from a count of 0 to 255, the second from 0. The labels and
            // steps left by the first are passed on to the second uncleared.
            int32_t count = data[7], steps = 0;
            imva::CDFCTraceBoundaries(two.data(), w, h, 0, 0, labels.data(), &count, &steps);
            count = 0;
            // Start points run from -3 to 66, so they can fall outside the page on either side.
            imva::CDFCTraceFromPoint(two.data(), w, h, int32_t(data[8] % 70) - 3, int32_t(data[9] % 70) - 3,
                                     labels.data(), &count, &steps);
            break;
        }
        case 3:
        case 4: {
            uint8_t* out = nullptr;
            int32_t ow = 0, oh = 0;
            ni.OutImage.AutoCrop = data[7] & 1;
            ni.OutImage.Rotate = data[7] & 2;
            const int32_t status =
                data[0] % 6 == 3
                    ? imva::CropDeskewForCameraFindArea(page.data(), w, h, 100, &out, &ow, &oh, &ni)
                    : imva::CropDeskewForCameraFindArea2(page.data(), w, h, 100, &out, &ow, &oh, &ni, 0);
            // The output block is released only on status 0; after another status the pointer is
            // not touched.
            if (status == 0) imva::FreeMemoryBlock(out);
            break;
        }
        default: {
            double x[4], y[4];
            for (int k = 0; k < 4; ++k) {
                // Corners spread from -89.6 to +88.9 around the page centre: with w = 64, byte
                // 0x80 gives -128 * 0.7 + 32 = -57.6. They are not sorted, so the four may cross,
                // or coincide when their bytes are equal.
                x[k] = double(int8_t(data[7 + k])) * 0.7 + w / 2.0;
                y[k] = double(int8_t(data[11 + k])) * 0.7 + h / 2.0;
            }
            uint8_t* out = nullptr;
            int32_t ow = 0, oh = 0;
            // Frees on every result but kCDFCNoMemory, a wider condition than the page finders'
            // status 0.
            if (imva::CDFCWarpQuad(page.data(), w, h, 200, x, y, &out, 0, &ow, &oh, &ni) != imva::kCDFCNoMemory)
                imva::FreeMemoryBlock(out);
            break;
        }
    }
    return 0;
}
