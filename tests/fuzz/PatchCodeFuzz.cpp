/* Small random pages through PatchCode, reading and creating: 1, 8, 24
 * and 32 bits, every scan mode, resolutions from 0 to 600 (either axis),
 * short and padded lines, a window inside the buffer; the body gives one
 * gray level a row (horizontal stripes reach the bar test) or raw bytes.
 * The first 16 bytes choose the record. */
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzPage.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "ImvaraRecognition.h"

namespace {

// Sets the library up once per process, derives a page record from the header, and makes one
// PatchCode call. Byte 11 chooses the direction: a multiple of 5 creates a patch with no input
// page, other values read the generated page. Format, pitch and resolution are drawn independently
// enough that inconsistent records also reach the call.
constexpr size_t kHeader = 16;
constexpr uint64_t kMaxBytes = 1 << 21;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = imva::InitializeLibEx2("fuzz", nullptr, 0, nullptr, nullptr) == 0;
    (void)installed;
    if (size < kHeader) return 0;
    static const uint8_t kBits[] = {1, 8, 24, 32, 32, 16, 8, 24};
    static const uint8_t kModes[] = {1, 2, 4, 8, 16, 2, 0x82, 3};
    const int pick = data[0] % 8;
    // The upper bits of byte 0 shift the mode against the depth: 0x0A picks 24 bits at index 2 but
    // mode 8 at index 3.
    const uint8_t bits = kBits[pick], mode = kModes[(pick + (data[0] >> 3)) % 8];
    const fuzz_page::Fold fold(data, size);
    const uint32_t w = fold(1 + U16(data + 1) % 1400), h = fold(1 + U16(data + 3) % 1400);
    const int slack = int(data[5] % 10) - 3;
    const int64_t packed = (int64_t(bits) * w + 7) / 8;
    // Slack runs from -3 to 6, and the pitch is held at 1 or more: 10 pixels of 1 bit pack into 2
    // bytes, and slack -3 would give -1.
    const uint32_t bpl = uint32_t(packed + slack > 0 ? packed + slack : 1);
    const uint16_t xres = uint16_t(data[6] % 8 == 0 ? 0 : 30 + data[6] * 2 + data[7] % 3);
    const uint16_t yres = uint16_t(data[7] % 8 == 0 ? 0 : 30 + data[7] * 2);
    const uint16_t x = uint16_t(data[8] % 4 == 0 ? data[8] / 4 : 0), y = uint16_t(data[9] % 4 == 0 ? data[9] / 4 : 0);
    // Leaves room for the window's offset: pitch 100, h = 50, y = 2, x = 10 at 8 bits needs 5200 +
    // 10 + 8 = 5218 bytes.
    const uint64_t bytes = uint64_t(bpl) * (h + y) + (uint64_t(bits) * x + 7) / 8 + 8;
    if (bytes > kMaxBytes) return 0;
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    std::vector<uint8_t> page(bytes);
    const bool stripes = data[10] & 1;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? (stripes ? body[(i / bpl) % n] : body[i % n]) : 255;
    NIDATA ni{};
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.x = x;
    ni.InImage.y = y;
    ni.InImage.BytesPerLine = bpl;
    ni.InImage.XRes = xres;
    ni.InImage.YRes = yres;
    long status = 0;
    if (data[11] % 5 == 0) {
        // Gives -1023 to -1036.
        long type = -1023 - data[12] % 14;
        uint8_t* out = nullptr;
        std::vector<uint8_t> own;
        if (data[13] & 1) {
            // Exactly the packed rows, without slack or window offset, so a write past them shows.
            own.assign(size_t(packed) * h, 0);
            out = own.data();
        }
        ::PatchCode(nullptr, &out, &ni, &type, &status);
        // A buffer from own belongs to the vector and must not be freed here.
        if (!(data[13] & 1)) imva::FreeMemoryBlock(out);
    } else {
        // Reading is tried both with a null type pointer and with one to zero.
        long noType = 0;
        ::PatchCode(page.data(), nullptr, &ni, data[11] % 5 == 1 ? nullptr : &noType, &status);
    }
    return 0;
}
