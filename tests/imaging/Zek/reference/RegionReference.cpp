/* The first version, held here for the equality tests. */
#include "ZekReference.h"

#include "Zek/ZekLines.h"

#include <algorithm>
#include <initializer_list>

#include "core/ImvaMemory.h"
#include "Zek/Zek.h"

namespace imva_reference {

using namespace imva;
namespace {

struct Point {
    int32_t x, y;
};

/* Resizes a list's block to `points` points (zero-filled when asked). */
bool Resize(int module, zek_s_Buf* list, uint64_t points, uint16_t flags) {
    // iBufSize is an int32, so a list that would need more bytes than that is refused before
    // allocating.
    const uint64_t bytes = points * sizeof(Point);
    if (bytes > INT32_MAX) return false;
    // The block is resized by the allocator its mode names; the caller has already ruled out modes
    // other than tracked and plain.
    void* block = list->iAllocMode == kZekTracked
                      ? ZekAllocate(module, list->cpBuf, uint32_t(bytes), flags, list->lGroup, __LINE__,
                                    "ZekimageProcess.c")
                      : AllocateMemory(list->cpBuf, uint32_t(bytes), flags);
    // On failure the list's pointer and size are left as they were.
    if (!block) return false;
    list->cpBuf = block;
    list->iBufSize = int32_t(bytes);
    return true;
}

/* A list of points that grows by a step of points when full. */
struct List {
    int module;
    zek_s_Buf* buf;
    uint64_t step;
    bool Push(int32_t x, int32_t y) {
        // Capacity comes from the block size in bytes: at 8 bytes a point, 800 bytes hold 100
        // points.
        const uint64_t room = uint64_t(buf->iBufSize) / sizeof(Point);
        if (uint64_t(buf->iDataNumber) >= room && !Resize(module, buf, room + step, kAllocZero)) return false;
        static_cast<Point*>(buf->cpBuf)[buf->iDataNumber++] = {x, y};
        return true;
    }
};

}  // namespace

int ZekFillRegionByValue(int module, zek_s_Image* image, int32_t seedX, int32_t seedY, uint8_t newValue,
                         zek_s_Region* region, zek_s_Buf* seedList, zek_s_Buf* nextList) {
    if (!image || !region || !seedList || !nextList) return Zek_PARAERROR;
    const int32_t w = image->iWidth, h = image->iHeight;
    if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h) return Zek_PARAERROR;
    const size_t stride = size_t(image->iBytesPerLine);
    uint8_t* px = image->cpData;
    const uint8_t old = px[size_t(seedY) * stride + seedX];
    // Filled pixels are told from unfilled ones only by their value. With equal values no pixel
    // would ever count as done, so this case must stop here.
    if (old == newValue) return Zek_SEEDMISMATCH;
    for (zek_s_Buf* l : {seedList, nextList})
        if (l->iAllocMode != kZekTracked && l->iAllocMode != kZekPlain) return Zek_NODATA;
    // Both lists start with room for at least two rows of points. As the seed check ensures w >=
    // 1, the first Push never has to allocate.
    const uint64_t step = 2 * uint64_t(w);
    for (zek_s_Buf* l : {seedList, nextList})
        if (uint64_t(l->iBufSize < 0 ? 0 : l->iBufSize) < step * sizeof(Point) && !Resize(module, l, step, 0)) {
            seedList->iDataNumber = nextList->iDataNumber = 0;
            return Zek_LOWMEMORY;
        }
    auto belongs = [&](int32_t x, int32_t y) { return px[size_t(y) * stride + x] == old; };
    List cur{module, seedList, step}, next{module, nextList, step};
    seedList->iDataNumber = 0;
    nextList->iDataNumber = 0;
    cur.Push(seedX, seedY);
    *region = {seedX, seedX, seedY, seedY, 0, 0, 0};
    int status = Zek_SUCCESS;
    // The fill advances in waves: the runs found from cur queue their neighbours in next, and then
    // the two change places.
    while (cur.buf->iDataNumber > 0 && status == Zek_SUCCESS) {
        for (int32_t i = 0; i < cur.buf->iDataNumber && status == Zek_SUCCESS; ++i) {
            const Point p = static_cast<Point*>(cur.buf->cpBuf)[i];
            // Two runs of one row can queue the same run of the next row. The first point taken
            // fills it, and the later one is dropped here.
            if (!belongs(p.x, p.y)) continue;
            int32_t l = p.x, r = p.x;
            while (l > 0 && belongs(l - 1, p.y)) --l;
            while (r + 1 < w && belongs(r + 1, p.y)) ++r;
            /* Fill the run and queue the first pixel of every run of the
             * value above and below it, from the diagonal before its start
             * to the one past its end (8-connected). */
            const int32_t from = std::max(l - 1, 0), to = std::min(r + 1, w - 1);
            for (int32_t x = l; x <= r; ++x) px[size_t(p.y) * stride + x] = newValue;
            region->iPixelNumber += r - l + 1;
            region->iLeft = std::min(region->iLeft, l);
            region->iRight = std::max(region->iRight, r);
            region->iTop = std::min(region->iTop, p.y);
            region->iBottom = std::max(region->iBottom, p.y);
            for (int32_t dy : {-1, 1}) {
                const int32_t y = p.y + dy;
                if (y < 0 || y >= h) continue;
                // A run that begins left of from is queued at from. For a filled run 4 .. 6 and
                // old pixels at 2 .. 5 and 7 in the row above, 3 and 7 are queued; the leftward
                // scan from 3 later finds 2.
                for (int32_t x = from; x <= to && status == Zek_SUCCESS; ++x)
                    if (belongs(x, y) && (x == from || !belongs(x - 1, y)))
                        if (!next.Push(x, y)) status = Zek_LOWMEMORY;
            }
        }
        // The finished list is emptied before the swap so that it can collect the next wave. The
        // swap exchanges only the pointers inside cur and next; seedList and nextList still name
        // the caller's buffers.
        cur.buf->iDataNumber = 0;
        std::swap(cur, next);
    }
    // Both lists are emptied whatever the status, but their blocks stay with the caller for reuse.
    seedList->iDataNumber = 0;
    nextList->iDataNumber = 0;
    // After a memory shortage the pixels filled so far keep the new value, and the box width and
    // height stay 0.
    if (status != Zek_SUCCESS) return status;
    region->iBoxWidth = region->iRight - region->iLeft + 1;
    region->iBoxHeight = region->iBottom - region->iTop + 1;
    return Zek_SUCCESS;
}

}  // namespace imva_reference
