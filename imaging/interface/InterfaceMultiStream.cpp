/* Multi-stream output: from a colour page a gray and a black-and-white image,
 * from a gray page a black-and-white image, left in a list that
 * GetMultipleImage empties one entry per call. */
#include "InterfaceMultiStream.h"

#include <cstdlib>
#include <cstring>

#include "BP/BPG4.h"
#include "color/Color.h"
#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "PG/PG.h"
#include "lThreshold/lThreshold.h"

namespace imva {
namespace {

struct Entry {
    uint8_t* image;
    uint32_t width, height, bytesPerLine;
    /* Bytes the image holds: height x bytes per line, or the coded length
     * once the black-and-white image is G4 coded. */
    uint32_t dataBytes;
    uint8_t kind;
    Entry* next;
    Entry* previous;
};

Entry* g_head = nullptr;
long g_count = 0;

Entry* NewEntry(uint32_t height) {
    Entry* e = static_cast<Entry*>(calloc(1, sizeof(Entry)));
    if (e) e->height = height;
    return e;
}

void Unlink(Entry* e) {
    if (e->previous) e->previous->next = e->next;
    else g_head = e->next;
    if (e->next) e->next->previous = e->previous;
    FreeMemoryBlock(e->image);
    free(e);
    --g_count;
}

/* Gives the entry an image of bytes zero-filled bytes; false without memory. */
bool Allocate(Entry* e, uint64_t bytes) {
    if (bytes == 0 || bytes > UINT32_MAX) return false;
    e->image = static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), kAllocZero));
    e->dataBytes = uint32_t(bytes);
    return e->image != nullptr;
}

/* Makes the black-and-white output in e from the gray image `gray` (or from
 * the colour input when gray is null). */
long MakeBlackAndWhite(Entry* e, const uint8_t* src, const uint8_t* gray, NIDATA* ni, long* status) {
    auto& in = ni->InImage;
    auto& bw = ni->OutImage.BW;
    if (bw.BytesPerLine == 0) bw.BytesPerLine = uint16_t(in.Pixel / 8);
    e->kind = 1;
    e->bytesPerLine = bw.BytesPerLine;
    e->width = uint32_t(bw.BytesPerLine) * 8;
    if (!Allocate(e, uint64_t(bw.BytesPerLine) * in.Line)) return *status = -1012, -4001;
    long r;
    if (bw.Mode != 0) {
        int64_t st = 0;
        const uint8_t bits = in.BitsPerPixel;
        if (gray) in.BitsPerPixel = 8;
        r = long(DoScanEye(e->image, gray ? gray : src, ni, int32_t(in.Line), &st, 0));
        in.BitsPerPixel = bits;
    } else if (gray) {
        r = Gray2BW(e->image, gray, in.Line, in.Pixel, bw.BytesPerLine, bw.BWThreshold, bw.BackgroundColor);
    } else {
        r = Color2BW(e->image, src, in.Line, in.BytesPerLine, bw.BytesPerLine, bw.BWThreshold, bw.BackgroundColor,
                     bw.ColorFilter);
    }
    if (r != 0) *status = -1011;
    return r;
}

}  // namespace

void ReleaseMultiStream() {
    while (g_head) Unlink(g_head);
    g_count = 0;
}

bool MultiStreamPending() { return g_head != nullptr; }

long MultiStreamInternal(const uint8_t* pSrc, void*, NIDATA* pNi, long* pStatus) {
    /* The outputs of an earlier page that were never fetched go first. */
    ReleaseMultiStream();
    auto& in = pNi->InImage;
    auto& out = pNi->OutImage;
    Entry* first = NewEntry(in.Line);
    if (!first) return *pStatus = -1012, -4001;
    g_head = first;
    g_count = 1;
    long status = 0;
    if (in.BitsPerPixel == 24) {
        if (out.OutMode & 0x02) {
            first->kind = 2;
            first->width = first->bytesPerLine = in.Pixel;
            if (!Allocate(first, uint64_t(in.Pixel) * in.Line)) return *pStatus = -1012, -4001;
            long r = 0;
            if (out.Gray.Mode == 0) {
                r = GrayDocument(pSrc, first->image, pNi, 0, 100, 100, 100, 0);
            } else {
                r = Color2Gray(first->image, pSrc, pNi);
                if (r == 0 && out.Gray.Mode == 1) r = PhotoGray(first->image, first->image, in.Pixel, in.Line);
            }
            if (r != 0) return *pStatus = -1011, r;
            status = 1;
            if (!(out.OutMode & 0x01)) return *pStatus = status, 0;
        }
        if (out.OutMode & 0x01) {
            Entry* e = first;
            if (first->kind == 2) {
                e = NewEntry(in.Line);
                if (!e) return *pStatus = -1012, -4001;
                e->previous = first;
                first->next = e;
                ++g_count;
            }
            const uint8_t* gray =
                first->kind == 2 && out.Gray.ColorFilter == out.BW.ColorFilter ? first->image : nullptr;
            const long r = MakeBlackAndWhite(e, pSrc, gray, pNi, &status);
            if (r != 0) return *pStatus = status, r;
            if (out.BW.Compression == 1 || out.BW.Compression == 2) {
                /* The record is packed: the coder gets aligned copies of its size cells. */
                uint32_t width = out.ImageWidth, height = out.ImageHeight;
                const int32_t g4 =
                    SaveBWToG4Tiff(e->image, &width, &height, out.BW.BytesPerLine, in.XRes, in.YRes, pNi, &e->image);
                out.ImageWidth = width;
                out.ImageHeight = height;
                if (g4 != 0) return *pStatus = -1011, g4;
                e->dataBytes = uint32_t(out.BW.G4SizeHighByte) << 16 | uint32_t(out.BW.G4SizeMedianByte) << 8 |
                               out.BW.G4SizeLowByte;
            }
            ++status;
        }
        /* Neither output asked for: the head stays an entry without an image. */
        if (status == 0) g_count = 1;
    } else if (in.BitsPerPixel == 8) {
        const long r = MakeBlackAndWhite(first, pSrc, pSrc, pNi, &status);
        if (r != 0) return *pStatus = -1011, r;
        status = 1;
    }
    *pStatus = status;
    return 0;
}

long MultiStreamHandOut(uint8_t** pDes, NIDATA* pNi, long* pStatus) {
    auto& out = pNi->OutImage;
    Entry* e = g_head;
    if (out.OutMode != 0) {
        while (e && !(e->kind & out.OutMode)) e = e->next;
        if (!e) return *pStatus = -1009, -4003;
    } else {
        out.OutMode = e->kind;
    }
    out.ImageWidth = e->width;
    out.ImageHeight = e->height;
    /* Only the bytes the entry holds are copied (the coded length of a G4 image). */
    uint8_t* copy = static_cast<uint8_t*>(AllocateMemory(*pDes, e->dataBytes ? e->dataBytes : 1, kAllocZero));
    if (!copy) return *pStatus = -1012, -4001;
    *pDes = copy;
    if (e->image) memcpy(copy, e->image, e->dataBytes);
    Unlink(e);
    *pStatus = g_count;
    return 0;
}

}  // namespace imva
