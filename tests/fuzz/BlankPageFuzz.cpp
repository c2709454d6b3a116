/* Small random pages through the blank-page exports (standard, infrared and
 * first-generation decisions) and, for 1-bit pages, the Group 4 coder. The
 * first 14 bytes choose the record; the rest fills a page buffer exactly as
 * long as the record says. */
#include <cstdint>
#include <cstring>
#include <vector>

#include "BP/BPBlank.h"
#include "BP/BPG4.h"
#include "FuzzPage.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

// The fixed reads go up to data[13], so the size check against this value covers them all; a new
// header byte needs a larger kHeader.
constexpr size_t kHeader = 14;
constexpr uint32_t kMaxPixels = 1 << 16;

// Low byte first: the bytes 0x2C, 0x01 give 300.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    static const uint8_t kModes[] = {1, 2, 4, 8, 16, 0, 3};
    NIDATA ni{};
    ni.InImage.ScanMode = kModes[data[0] % sizeof kModes];
    // The sum runs over the body too, so changing one pixel byte can switch the sides between
    // whole and folded. A stated side of 300 folds to 1 + 299 % 32 = 12.
    const fuzz_page::Fold fold(data, size);
    const uint32_t w = fold(1 + U16(data + 1) % 512), h = fold(1 + U16(data + 3) % 512);
    if (w * h > kMaxPixels) return 0;
    // Bytes in an exact row: for w = 10 this is 2, 10 or 30 in modes 1, 2 and 4, and 40 in the
    // rest, 0 and 3 included.
    const uint32_t bytes = ni.InImage.ScanMode == 1 ? (w + 7) / 8 : ni.InImage.ScanMode == 2 ? w
                           : ni.InImage.ScanMode == 4 ? 3 * w : 4 * w;
    const int slack = int(data[5] % 8) - 2; /* lines a little short or padded */
    // A slack of -2 on a one-byte row would give -1, so the row is held at 1 byte and the page is
    // never empty.
    const uint32_t bpl = uint32_t(int(bytes) + slack > 0 ? int(bytes) + slack : 1);
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = bpl;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(40 + U16(data + 6) % 700);
    ni.InImage.BackgroundColor = data[8];
    ni.OutImage.BlankThreshold = data[9] % 101;
    // Byte 10 is both the switch and the low half of the size: odd gives 0, even gives the 16-bit
    // value times 4.
    ni.OutImage.RefBlankSize = data[10] & 1 ? 0 : uint32_t(U16(data + 10)) * 4;
    ni.OutImage.BlankPageDetect = data[12];
    const uint8_t entry = data[13];

    /* The page as long as the record says, filled from the input. */
    std::vector<uint8_t> page(size_t(bpl) * h);
    const uint8_t* body = data + kHeader;
    const size_t n = size - kHeader;
    for (size_t i = 0; i < page.size(); ++i) page[i] = n ? body[i % n] : 0;
    std::vector<uint8_t> ir(size_t(w) * h);
    // One byte per pixel in every scan mode. The step of 7 and the XOR make it differ from the
    // page though both come from the same body.
    for (size_t i = 0; i < ir.size(); ++i) ir[i] = n ? uint8_t(body[(i * 7) % n] ^ 0x5A) : 0;

    long status = 0;
    switch (entry % 4) {
        case 0: BlankPageDetection(page.data(), nullptr, &ni, nullptr, &status); break;
        case 1: BlankPageDetectionIR(page.data(), ir.data(), nullptr, &ni, nullptr, nullptr, &status); break;
        case 2: {
            // Turns the scan mode into bits per pixel, matching the row sizes chosen above.
            const uint8_t mode = ni.InImage.ScanMode == 2 ? 8 : ni.InImage.ScanMode == 4 ? 24
                                 : ni.InImage.ScanMode == 1 ? 1 : 32;
            // Maps the threshold 0 to 100 onto 0.5 down to 0.0; 20 becomes 0.4.
            imva::blank_page(page.data(), bpl, w, h, ni.InImage.XRes, mode, 0.5 - ni.OutImage.BlankThreshold / 200.0,
                             1.0, &ni);
            break;
        }
        default:
            if (ni.InImage.ScanMode == 1) {
                ni.OutImage.BW.Compression = uint8_t(entry >> 2) % 4;
                // The coder gets the block as its input and, by address, as its output, so it has
                // to come from the library's allocator: whatever the pointer holds afterwards goes
                // to FreeMemoryBlock.
                uint8_t* block = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(page.size()), 0));
                memcpy(block, page.data(), page.size());
                imva::SaveBWToG4Tiff(block, &w, &h, bpl, ni.InImage.XRes, ni.InImage.YRes, &ni, &block);
                imva::FreeMemoryBlock(block);
            }
            break;
    }
    return 0;
}
