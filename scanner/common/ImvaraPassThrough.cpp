/* Pass-through crop-deskew and edge cleanup of the JPEG-only build: nothing
 * is found, cropped or rotated; the page is placed on the output canvas or
 * copied. */
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "ImvaraJpegOnly.h"
#include "JPG/JPG.h"

namespace ovrshared {
namespace {

constexpr const char* kSrc = "ImvaraPassThrough.c";
constexpr uint32_t kLog = 0x80000001u;
// Bit of AutoCrop. Set, the caller's ImageWidth and ImageHeight are the canvas size; clear,
// OutputSize overwrites both with the input size.
constexpr uint8_t kFixedSize = 0x04;

// Hands the result back so that a caller can store the status and return in one statement. A null
// pStatus is skipped.
long Fail(long* pStatus, long status, long result) {
    if (pStatus) *pStatus = status;
    return result;
}

long BadArguments(long* pStatus) { return Fail(pStatus, -1007, -4003); }

long Done(long* pStatus) { return Fail(pStatus, 0, 0); }

// Runs before the exports check pNi, so a null record is passed on as a null buffer with zero
// sizes instead of being read.
long MemoryTest(const uint8_t* pSrc, const NIDATA* pNi, long* pStatus) {
    return pNi ? imva::MemoryAllocationTest(pSrc, pNi->InImage.BytesPerLine, pNi->InImage.Line, pStatus)
               : imva::MemoryAllocationTest(nullptr, 0, 0, pStatus);
}

uint8_t* Allocate(const char* function, uint32_t size, long* pStatus) {
    auto* block = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, size, 0));
    if (!block) {
        imva::MDBG(kLog, "", "", "[%s:%d] %s : Error!!Low memory. \n", kSrc, __LINE__, function);
        // Only the status matters here; the result is dropped, and each caller returns -4001
        // itself when it gets null.
        Fail(pStatus, -1012, -4001);
    }
    return block;
}

/* Byte positions of one pixel: input positions, output step and output positions. */
struct Layout {
    // Index 0 is the fourth byte of a four-byte pixel and 1 to 3 are red, green and blue, the same
    // order as the background array in PlacePage.
    int in[4];
    uint32_t step;
    int out[4];
};

Layout PixelLayout(const NIDATA& ni) {
    static constexpr int kSame[4] = {0, 0, 0, 0};
    static constexpr int kFour08[4] = {3, 0, 1, 2};
    static constexpr int kFour10[4] = {0, 1, 2, 3};
    // Three-byte pixels have no fourth byte, so index 0 shares byte 0 with red. The loops in
    // PlacePage run from 0 to 3, so red is written last and stays.
    static constexpr int kThree[4] = {0, 0, 1, 2};
    const uint8_t scan = ni.InImage.ScanMode;
    // The first matching bit decides: 0x02 one byte, 0x08 the fourth byte at the end, 0x10 the
    // fourth byte in front, otherwise three bytes.
    const int* in = (scan & 0x02) ? kSame : (scan & 0x08) ? kFour08 : (scan & 0x10) ? kFour10 : kThree;
    Layout layout{};
    memcpy(layout.in, in, sizeof layout.in);
    const bool outOne = ni.OutImage.OutMode & 0x02;
    const int* out = outOne ? kSame : (scan & 0x08) ? kFour08 : (scan & 0x10) ? kFour10 : kThree;
    layout.step = outOne ? 1 : (scan & 0x18) ? 4 : 3;
    memcpy(layout.out, out, sizeof layout.out);
    return layout;
}

/* Checks the fixed-size canvas or takes the input size; false on bad arguments. */
bool OutputSize(const char* function, NIDATA* pNi) {
    auto& out = pNi->OutImage;
    if (!(out.AutoCrop & kFixedSize)) {
        out.ImageWidth = pNi->InImage.Pixel;
        out.ImageHeight = pNi->InImage.Line;
        return true;
    }
    if (out.ImageWidth && out.ImageHeight) return true;
    imva::MDBG(kLog, "", "", "[%s:%d] %s : Error!!Wrong arugments. \n", kSrc, __LINE__, function);
    return false;
}

/* Places the page centred at the top of a background canvas of ImageWidth x ImageHeight. */
void PlacePage(const uint8_t* src, uint8_t* des, const NIDATA& ni) {
    const auto& in = ni.InImage;
    const auto& out = ni.OutImage;
    // Rows are packed to whole bytes with no further padding: 24 bits x 1001 pixels gives 3003
    // bytes, 1 bit x 1001 pixels gives 126.
    const uint32_t lineLength = (in.BitsPerPixel * out.ImageWidth + 7) / 8;
    const uint32_t inBytes = (in.BitsPerPixel + 7) / 8;
    const Layout layout = PixelLayout(ni);
    if (inBytes == 1) {
        memset(des, out.Gray.BackgroundColor, lineLength);
    } else {
        const uint8_t background[4] = {0, out.Color.BackgroundColorR, out.Color.BackgroundColorG,
                                       out.Color.BackgroundColorB};
        for (uint32_t x = 0; x < out.ImageWidth; ++x)
            for (int k = 0; k < 4; ++k) {
                // Positions are computed in 64 bits and dropped when they fall past the row, so
                // the last pixel cannot write into the next row.
                const uint64_t at = uint64_t(x) * layout.step + layout.out[k];
                if (at < lineLength) des[at] = background[k];
            }
    }
    // Row 0 is finished background by now and serves as the pattern for the others. This must come
    // before the page is copied in.
    for (uint32_t y = 1; y < out.ImageHeight; ++y) memcpy(des + uint64_t(y) * lineLength, des, lineLength);
    // A page longer than the canvas loses its bottom lines; a shorter one leaves background below
    // it.
    const uint32_t lines = in.Line < out.ImageHeight ? in.Line : out.ImageHeight;
    // Centring works both ways: 800 pixels on a canvas of 1000 start at output pixel 100, while
    // 1200 pixels on 1000 start at input pixel 100 and lose 100 on either side.
    const bool narrower = in.Pixel < out.ImageWidth;
    const uint32_t pixels = narrower ? in.Pixel : out.ImageWidth;
    const uint32_t outStart = narrower ? (out.ImageWidth - in.Pixel) / 2 : 0;
    const uint32_t inStart = narrower ? 0 : (in.Pixel - out.ImageWidth) / 2;
    for (uint32_t y = 0; y < lines; ++y) {
        const uint8_t* s = src + uint64_t(y) * in.BytesPerLine;
        uint8_t* d = des + uint64_t(y) * lineLength;
        for (uint32_t x = 0; x < pixels; ++x)
            for (int k = 0; k < 4; ++k) {
                // Input and output are each held to their own row length, which may differ because
                // BytesPerLine can include padding.
                const uint64_t from = uint64_t(inStart + x) * inBytes + layout.in[k];
                const uint64_t to = uint64_t(outStart + x) * layout.step + layout.out[k];
                if (from < in.BytesPerLine && to < lineLength) d[to] = s[from];
            }
    }
}

}  // namespace

void InstallPassThroughServices() {
    // The entries are positional, so their order must match the service record. INT_EdgeCleanup is
    // given rather than EdgeCleanup, so calls through this entry do not run the memory test.
    imva::jpgImvaSetServices(
        {JpegEncoder, JpegDecoder, DeskewCrop, DeskewCropCont, GetDeskewCropContImage, INT_EdgeCleanup});
}

}  // namespace ovrshared

using namespace ovrshared;

extern "C" {

// Settles only the output size and produces no image; GetDeskewCropContImage does that. It asks
// for 0 head lines and clears the document record, as nothing is detected.
long DeskewCropCont(const uint8_t* pSrc, uint8_t** /*pDes*/, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus,
                    long* plRequestLines) {
    if (const long msg = MemoryTest(pSrc, pNi, pStatus); msg < 0) return msg;
    if (plRequestLines) *plRequestLines = 0;
    if (!pNi) return BadArguments(pStatus);
    if (pDocInfo) memset(pDocInfo, 0, sizeof *pDocInfo);
    if (!OutputSize(__func__, pNi)) return BadArguments(pStatus);
    return Done(pStatus);
}

long GetDeskewCropContImage(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* /*pHead*/,
                            long* pStatus, long /*lHeadLines*/) {
    if (const long msg = MemoryTest(pSrc, pNi, pStatus); msg < 0) return msg;
    /* The interface revision tests the input a second time. */
    if (IsInterfaceBuild())
        if (const long msg = MemoryTest(pSrc, pNi, pStatus); msg < 0) return msg;
    // The size is settled again, so this function also works without a DeskewCropCont call before
    // it.
    if (!pNi || !OutputSize(__func__, pNi)) return BadArguments(pStatus);
    const auto& in = pNi->InImage;
    const auto& out = pNi->OutImage;
    // Missing buffers or zero dimensions count as success, and *pDes is left as it was. A result
    // of 0 therefore does not prove that there is an image.
    if (!pSrc || !pDes || !in.Pixel || !in.Line || !out.ImageWidth || !out.ImageHeight || !in.BitsPerPixel)
        return Done(pStatus);
    uint8_t* copy = nullptr;
    // When input and output are the same buffer, the background fill would destroy the page before
    // it is read, so the page is copied aside first.
    if (*pDes == pSrc) {
        const uint32_t size = in.BytesPerLine * in.Line;
        if (!(copy = Allocate(__func__, size, pStatus))) return -4001;
        memcpy(copy, pSrc, size);
        pSrc = copy;
    }
    // A buffer of the caller's own must hold ImageHeight x lineLength bytes. One allocated here
    // stays in *pDes for the caller to give back.
    if (!*pDes) {
        const uint32_t lineLength = (in.BitsPerPixel * out.ImageWidth + 7) / 8;
        if (!(*pDes = Allocate(__func__, out.ImageHeight * lineLength, pStatus))) return -4001;
    }
    PlacePage(pSrc, *pDes, *pNi);
    if (copy) imva::FreeMemoryBlock(copy);
    return Done(pStatus);
}

long DeskewCrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    if (const long msg = MemoryTest(pSrc, pNi, pStatus); msg < 0) return msg;
    const long msg = DeskewCropCont(pSrc, pDes, pNi, pDocInfo, pStatus, nullptr);
    // The first step's negative code ends the call; otherwise the second step places the page with
    // no separate head.
    return msg < 0 ? msg : GetDeskewCropContImage(pSrc, pDes, pNi, nullptr, pStatus, 0);
}

long INT_EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* /*pReserved*/, long* pStatus) {
    if (!pNi) return BadArguments(pStatus);
    const auto& in = pNi->InImage;
    // The output size is set even when the checks below end the call without an image.
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    if (!pSrc || !pDes || !in.Pixel || !in.Line || !in.BitsPerPixel) return Done(pStatus);
    const uint32_t lineLength = (in.BitsPerPixel * in.Pixel + 7) / 8;
    // In place there is nothing to copy, and the rows keep the input's BytesPerLine. A separate
    // output gets rows packed to lineLength.
    if (*pDes == pSrc) return Done(pStatus);
    // Allocates only when the caller passed no buffer; a buffer of the caller's own needs Line x
    // lineLength bytes.
    if (!*pDes && !(*pDes = Allocate(__func__, in.Line * lineLength, pStatus))) return -4001;
    for (uint32_t y = 0; y < in.Line; ++y)
        memcpy(*pDes + uint64_t(y) * lineLength, pSrc + uint64_t(y) * in.BytesPerLine, lineLength);
    return Done(pStatus);
}

long EdgeCleanup(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pReserved, long* pStatus) {
    // The memory test is all this export adds to INT_EdgeCleanup.
    if (const long msg = MemoryTest(pSrc, pNi, pStatus); msg < 0) return msg;
    return INT_EdgeCleanup(pSrc, pDes, pNi, pReserved, pStatus);
}

}  // extern "C"
