#include "ZekLines.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/ImvaMemory.h"
#include "Zek.h"

namespace imva {
namespace {

/* A queued pixel and the run that queued it (row, first and last pixel);
 * the seed has none. */
struct Point {
    int32_t x, y;
    int32_t parentRow, parentLeft, parentRight;
};

/* Resizes a list's block to `points` points (zero-filled when asked). */
bool Resize(int module, zek_s_Buf* list, uint64_t points, uint16_t flags) {
    const uint64_t bytes = points * sizeof(Point);
    if (bytes > INT32_MAX) return false;
    void* block = list->iAllocMode == kZekTracked
                      ? ZekAllocate(module, list->cpBuf, uint32_t(bytes), flags, list->lGroup, __LINE__,
                                    "ZekimageProcess.c")
                      : AllocateMemory(list->cpBuf, uint32_t(bytes), flags);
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
    bool Push(const Point& p) {
        const uint64_t room = uint64_t(buf->iBufSize) / sizeof(Point);
        if (uint64_t(buf->iDataNumber) >= room && !Resize(module, buf, room + step, kAllocZero)) return false;
        static_cast<Point*>(buf->cpBuf)[buf->iDataNumber++] = p;
        return true;
    }
};

constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;

/* Eight pixels from p as one word, the first pixel in its low byte. */
uint64_t Eight(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

/* The high bit of each of the eight pixels that is (Equal) or is not the
 * value, no other bit; exact per byte, no carry crosses bytes. */
template <bool Equal>
uint64_t Hits(uint64_t eight, uint64_t all) {
    const uint64_t d = eight ^ all;
    const uint64_t differ = ((d & kLow7) + kLow7) | d;
    return (Equal ? ~differ : differ) & ~kLow7;
}

/* The first index from x on, below end, whose pixel is (Equal) or is not
 * the value, end if none: eight pixels a step, the last few in a word that
 * ends at end (rows of fewer than eight pixels go one by one). Long
 * searches for the value go to memchr. */
template <bool Equal>
int32_t Scan(const uint8_t* row, int32_t x, int32_t end, uint8_t value) {
    if (Equal && end - x > 64) {
        const void* at = std::memchr(row + x, value, size_t(end - x));
        return at ? int32_t(static_cast<const uint8_t*>(at) - row) : end;
    }
    const uint64_t all = 0x0101010101010101ull * value;
    for (; x + 8 <= end; x += 8)
        if (const uint64_t hit = Hits<Equal>(Eight(row + x), all)) return x + (__builtin_ctzll(hit) >> 3);
    if (x >= end) return end;
    if (end >= 8) {
        const uint64_t hit = Hits<Equal>(Eight(row + end - 8), all) >> (8 * (x - (end - 8)));
        return hit ? x + (__builtin_ctzll(hit) >> 3) : end;
    }
    while (x < end && (row[x] == value) != Equal) ++x;
    return x;
}

}  // namespace

int ZekFillRegionByValue(int module, zek_s_Image* image, int32_t seedX, int32_t seedY, uint8_t newValue,
                         zek_s_Region* region, zek_s_Buf* seedList, zek_s_Buf* nextList) {
    if (!image || !region || !seedList || !nextList) return Zek_PARAERROR;
    const int32_t w = image->iWidth, h = image->iHeight;
    if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h) return Zek_PARAERROR;
    const size_t stride = size_t(image->iBytesPerLine);
    uint8_t* px = image->cpData;
    const uint8_t old = px[size_t(seedY) * stride + seedX];
    if (old == newValue) return Zek_SEEDMISMATCH;
    for (zek_s_Buf* l : {seedList, nextList})
        if (l->iAllocMode != kZekTracked && l->iAllocMode != kZekPlain) return Zek_NODATA;
    const uint64_t step = 2 * uint64_t(w);
    for (zek_s_Buf* l : {seedList, nextList})
        if (uint64_t(l->iBufSize < 0 ? 0 : l->iBufSize) < step * sizeof(Point) && !Resize(module, l, step, 0)) {
            seedList->iDataNumber = nextList->iDataNumber = 0;
            return Zek_LOWMEMORY;
        }
    List cur{module, seedList, step}, next{module, nextList, step};
    seedList->iDataNumber = 0;
    nextList->iDataNumber = 0;
    cur.Push({seedX, seedY, -1, 0, -1});
    /* The box and count are kept here and stored at the end: the pixel
     * stores could otherwise alias the record. */
    int32_t left = seedX, right = seedX, top = seedY, bottom = seedY, pixels = 0;
    int status = Zek_SUCCESS;
    while (cur.buf->iDataNumber > 0 && status == Zek_SUCCESS) {
        for (int32_t i = 0; i < cur.buf->iDataNumber && status == Zek_SUCCESS; ++i) {
            const Point p = static_cast<Point*>(cur.buf->cpBuf)[i];
            uint8_t* row = px + size_t(p.y) * stride;
            if (row[p.x] != old) continue;
            int32_t l = p.x;
            while (l > 0 && row[l - 1] == old) --l;
            const int32_t r = Scan<false>(row, p.x, w, old) - 1;
            /* Fill the run and queue the first pixel of every run of the
             * value above and below it, from the diagonal before its start
             * to the one past its end (8-connected). */
            const int32_t from = std::max(l - 1, 0), to = std::min(r + 1, w - 1);
            std::memset(row + l, newValue, size_t(r - l + 1));
            pixels += r - l + 1;
            left = std::min(left, l);
            right = std::max(right, r);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
            auto queue = [&](int32_t y, int32_t a, int32_t b) {
                const uint8_t* near = px + size_t(y) * stride;
                const int32_t beyond = 2 * y - p.y;
                for (int32_t x = a; x <= b;) {
                    x = Scan<true>(near, x, b + 1, old);
                    if (x > b) break;
                    if (!next.Push({x, y, p.y, l, r})) return false;
                    /* The queued run will search the row beyond it. */
                    if (beyond >= 0 && beyond < h) __builtin_prefetch(px + size_t(beyond) * stride + x);
                    x = Scan<false>(near, x, b + 1, old);
                }
                return true;
            };
            for (int32_t dy : {-1, 1}) {
                const int32_t y = p.y + dy;
                if (y < 0 || y >= h) continue;
                /* The run that queued this one is filled already: only the
                 * pixels of its row beside it can still hold the value. */
                const bool queued = y == p.parentRow
                                        ? queue(y, from, std::min(to, p.parentLeft - 1)) &&
                                              queue(y, std::max(from, p.parentRight + 1), to)
                                        : queue(y, from, to);
                if (!queued) {
                    status = Zek_LOWMEMORY;
                    break;
                }
            }
        }
        cur.buf->iDataNumber = 0;
        std::swap(cur, next);
    }
    *region = {left, right, top, bottom, pixels, 0, 0};
    seedList->iDataNumber = 0;
    nextList->iDataNumber = 0;
    if (status != Zek_SUCCESS) return status;
    region->iBoxWidth = region->iRight - region->iLeft + 1;
    region->iBoxHeight = region->iBottom - region->iTop + 1;
    return Zek_SUCCESS;
}

int ZekMatchBoundingBox(const zek_s_Image* image, const zek_s_Rect* rect, zek_s_Rect* result, uint8_t value,
                        int mode) {
    if (!image || !rect || !result || image->bBitsPerPixel != 8 || (mode != 1 && mode != 2)) return Zek_PARAERROR;
    const size_t stride = size_t(image->iBytesPerLine);
    auto match = [&](int32_t x, int32_t y) {
        const bool equal = image->cpData[size_t(y) * stride + x] == value;
        return mode == 1 ? equal : !equal;
    };
    zek_s_Rect res{};
    bool found = false;
    for (int32_t y = rect->iTop; y <= rect->iBottom && !found; ++y)
        for (int32_t x = rect->iLeft; x <= rect->iRight; ++x)
            if (match(x, y)) {
                res = {x, x, y, y};
                found = true;
                break;
            }
    if (!found) return Zek_NOTFOUND;
    for (int32_t y = rect->iBottom; y > res.iTop; --y) {
        int32_t c2 = -1;
        for (int32_t x = rect->iLeft; x <= rect->iRight; ++x)
            if (match(x, y)) {
                c2 = x;
                break;
            }
        if (c2 < 0) continue;
        res.iBottom = y;
        if (c2 < res.iLeft)
            res.iLeft = c2;
        else if (c2 > res.iRight)
            res.iRight = c2;
        break;
    }
    auto column = [&](int32_t x) {
        for (int32_t y = res.iTop; y < res.iBottom; ++y)
            if (match(x, y)) return true;
        return false;
    };
    for (int32_t x = rect->iLeft; x < res.iLeft; ++x)
        if (column(x)) {
            res.iLeft = x;
            break;
        }
    for (int32_t x = rect->iRight; x > res.iRight; --x)
        if (column(x)) {
            res.iRight = x;
            break;
        }
    *result = res;
    return Zek_SUCCESS;
}

}  // namespace imva
