/* Regions from the morphological edges of a plane: the plane less its
 * closed and eroded copy, the remaining pixels grouped by adjacency, groups
 * filtered by size and density, close groups merged, and the surviving
 * boxes reported widened by a margin. */
#include "COMImageAnalysis.h"

#include <cstdlib>
#include <cstring>

#include "COMCommon.h"
#include "COMImageProcess.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {

static const char* const kSrc = "COMImageAnalysis";
constexpr uint32_t kL1 = 0x80000001u, kL7 = 0x80000007u;

namespace {

// The box is half-open: pixels 10 to 12 give minX 10 and endX 13. An all-zero record is a valid
// empty one. ys() depends on capacity, so block and capacity must change together.
struct Component {
    int count, capacity;
    int* xs;  /* one block: capacity x values, then capacity y values */
    int minX, endX, minY, endY;
    int* ys() const { return xs + capacity; }
};

/* Grows a component's point arrays to `capacity`; false without memory. */
bool Grow(Component& c, int capacity) {
    const uint32_t bytes = uint32_t(capacity) * 2u * 4u;
    int* block = static_cast<int*>(comAllocateMemoryInternal(nullptr, bytes));
    if (!block) {
        IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
        return false;
    }
    if (c.xs) {
        std::memcpy(block, c.xs, size_t(c.count) * 4);
        // ys() still counts from the old capacity here, which is why capacity is changed only
        // after both copies.
        std::memcpy(block + capacity, c.ys(), size_t(c.count) * 4);
        FreeMemoryInternal(c.xs);
    }
    c.xs = block;
    c.capacity = capacity;
    return true;
}

bool Append(Component& c, int x, int y) {
    // A new record has count and capacity 0, so its first point already allocates room for 256. If
    // Grow fails, the old points stay intact.
    if (c.count == c.capacity && !Grow(c, c.capacity + 256)) return false;
    c.xs[c.count] = x;
    c.ys()[c.count] = y;
    ++c.count;
    return true;
}

// Owns the records and, through them, the point blocks. There is no destructor, so Release must
// run on every way out.
struct Table {
    Component* items = nullptr;
    int count = 0, capacity = 0;

    bool Reserve(int n) {
        const uint32_t bytes = uint32_t(n) * uint32_t(sizeof(Component));
        auto* block = static_cast<Component*>(comAllocateMemoryInternal(nullptr, bytes));
        if (!block) {
            IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
            return false;
        }
        // Group takes a fresh slot without clearing it, and Append relies on its zero count, zero
        // capacity and null xs.
        std::memset(block, 0, bytes);
        if (items) {
            std::memcpy(block, items, size_t(count) * sizeof(Component));
            FreeMemoryInternal(items);
        }
        items = block;
        capacity = n;
        return true;
    }
    /* Releases record k's points and moves the last record into its slot. */
    void Remove(int k) {
        if (items[k].xs) FreeMemoryInternal(items[k].xs);
        // A loop that walks k downwards may call this, since the record that lands in slot k has a
        // higher index and was visited before. Clearing the old slot leaves the point block with
        // one owner.
        items[k] = items[count - 1];
        std::memset(&items[count - 1], 0, sizeof(Component));
        --count;
    }
    void Release() {
        for (int i = 0; i < count; ++i)
            if (items[i].xs) FreeMemoryInternal(items[i].xs);
        if (items) FreeMemoryInternal(items);
        items = nullptr;
        count = capacity = 0;
    }
};

// Rounds to the nearest pixel for lengths of zero or more: 200 dpi and 0.013 inch give 2.6 + 0.5 =
// 3.1, so 3.
int Pixels(int resolution, float inches) { return int(float(resolution) * inches + 0.5f); }

/* Groups the non-zero pixels of the edge plane; false without memory. */
bool Group(const uint8_t* edge, int width, int height, int stride, Table& t) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!edge[ptrdiff_t(y) * stride + x]) continue;
            int joined = -1;
            // The newest group is tried first. A pixel that touches two groups joins the first one
            // found and leaves the other apart; such groups can only come together later, in
            // Merge.
            for (int k = t.count - 1; k >= 0 && joined < 0; --k) {
                const Component& c = t.items[k];
                // A cheap box test before the points are searched. endX is already the column
                // beyond the box, so minX 10 and endX 13 let x from 9 to 13 pass.
                if (x < c.minX - 1 || x > c.endX || y < c.minY - 1 || y > c.endY) continue;
                const int* ys = c.ys();
                for (int p = c.count - 1; p >= 0; --p)
                    if (std::abs(c.xs[p] - x) <= 1 && std::abs(ys[p] - y) <= 1) {
                        joined = k;
                        break;
                    }
            }
            if (joined >= 0) {
                Component& c = t.items[joined];
                if (!Append(c, x, y)) return false;
                if (x < c.minX)
                    c.minX = x;
                else if (x >= c.endX)
                    c.endX = x + 1;
                if (y < c.minY)
                    c.minY = y;
                else if (y >= c.endY)
                    c.endY = y + 1;
                continue;
            }
            // Reserve can move the records, so the reference is taken after it. The slot is
            // counted before Append, and a failed Append leaves a null xs that Release skips.
            if (t.count == t.capacity && !t.Reserve(t.capacity + 256)) return false;
            Component& c = t.items[t.count++];
            c.minX = x;
            c.endX = x + 1;
            c.minY = y;
            c.endY = y + 1;
            if (!Append(c, x, y)) return false;
        }
    return true;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v < hi; }

/* One merging pass; false without memory. */
bool Merge(Table& t, int d) {
    // A record is folded into the nearest lower index it touches, and that grown record is tried
    // in turn when i reaches it. In a chain of records 2, 1 and 0, 2 goes into 1 and then 1 into
    // 0.
    for (int i = t.count - 1; i >= 1; --i) {
        for (int j = i - 1; j >= 0; --j) {
            Component& a = t.items[i];
            Component& b = t.items[j];
            const bool nearX = InRange(a.minX, b.minX - d, b.endX + d) || InRange(a.endX, b.minX - d, b.endX + d);
            const bool nearY = InRange(a.minY, b.minY - d, b.endY + d) || InRange(a.endY, b.minY - d, b.endY + d);
            if (!nearX || !nearY) continue;
            bool touch = false;
            const int *ay = a.ys(), *by = b.ys();
            for (int p = 0; p < a.count && !touch; ++p)
                for (int q = 0; q < b.count; ++q)
                    if (std::abs(a.xs[p] - b.xs[q]) <= d && std::abs(ay[p] - by[q]) <= d) {
                        touch = true;
                        break;
                    }
            if (!touch) continue;
            // b.count never exceeds b.capacity, so adding a.count to the capacity is enough. Grow
            // replaces b's block, which is why ys() is called again below instead of using by.
            if (b.capacity < b.count + a.count && !Grow(b, b.capacity + a.count)) return false;
            std::memcpy(b.xs + b.count, a.xs, size_t(a.count) * 4);
            std::memcpy(b.ys() + b.count, a.ys(), size_t(a.count) * 4);
            b.count += a.count;
            if (a.minX < b.minX) b.minX = a.minX;
            if (a.endX > b.endX) b.endX = a.endX;
            if (a.minY < b.minY) b.minY = a.minY;
            if (a.endY > b.endY) b.endY = a.endY;
            t.Remove(i);
            // After Remove, a refers to another record or an empty slot, so the inner loop must
            // end here.
            break;
        }
    }
    return true;
}

}  // namespace

int comGetROIFromEdge_C1M(int* count, ComRect** list, int maxCount, const uint8_t* src, uint8_t* dst, int width,
                          int height, int srcStride, int dstStride, int resolution, float mergeDistance,
                          float margin, float minSize, float maxSize, float maxArea, int minDensity) {
    IMVA_LOG(kL7, kSrc, "In\n");
    if (count) *count = 0;
    /* A caller's array of unknown size is not written: its size is the
     * maximum count. */
    if (!src || width <= 0 || height <= 0 || srcStride <= 0 || resolution <= 49 || (list && *list && maxCount <= 0)) {
        IMVA_LOG(kL7, kSrc, "Out\n");
        return kComWrongParams;
    }
    int status = kComOk;
    Table table;
    ComRect* found = nullptr;
    int listed = 0;
    const uint32_t planeBytes = uint32_t(height) * uint32_t(srcStride);
    uint8_t* edge = static_cast<uint8_t*>(comAllocateMemoryInternal(nullptr, planeBytes));
    do {
        if (!edge) {
            IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", planeBytes);
            status = kComNoMemory;
            break;
        }
        std::memset(edge, 0, planeBytes);
        if (!table.Reserve(512)) {
            status = kComNoMemory;
            break;
        }
        // A flat area gives difference 0. At a wide step from 50 to 200 the closing changes
        // nothing, the two erosions carry the 50 two pixels into the bright side, and the
        // subtraction leaves 150 there. On an even bright ground, dark strokes up to 8 pixels wide
        // are filled by the closing and leave no edge.
        status = comClose3x3_C1M(src, edge, nullptr, width, height, srcStride, srcStride, 0, 4);
        if (status > 0) status = comErode3x3_C1M(edge, edge, nullptr, width, height, srcStride, srcStride, 0, 2);
        if (status > 0)
            status = comSub_M(src, edge, nullptr, edge, 1, width, height, srcStride, srcStride, 0, srcStride);
        if (status <= 0) break;
        MDBG_IMG(10, edge, srcStride, height, srcStride, 2, resolution, resolution, "ImvaCOM_GetROI_pEdge.tif");
        if (!Group(edge, width, height, srcStride, table)) {
            status = kComNoMemory;
            break;
        }
        const int maxPx = Pixels(resolution, maxSize), minPx = Pixels(resolution, minSize);
        // Only the upper size limit and the density count here, because small pieces may still
        // grow in Merge; the minimum size is tested after it.
        for (int k = table.count - 1; k >= 0; --k) {
            const Component& c = table.items[k];
            const int bw = c.endX - c.minX, bh = c.endY - c.minY;
            // 100 pixels in a 20 x 10 box give 102400 / 20 = 5120, then 5120 / 10 = 512, half of
            // the full density 1024.
            const int density = bw > 0 && bh > 0 ? (c.count * 1024 / bw) / bh : 0;
            if (!(bw < maxPx && bh < maxPx && density >= minDensity)) table.Remove(k);
        }
        if (!Merge(table, Pixels(resolution, mergeDistance))) {
            status = kComNoMemory;
            break;
        }
        // The resolution enters twice because this is an area: 300 dpi and 2 square inches give
        // 180000 pixels.
        const long areaPx = long(float(resolution) * (float(resolution) * maxArea) + 0.5f);
        if (table.count > 0) {
            const uint32_t bytes = uint32_t(table.count) * uint32_t(sizeof(ComRect));
            found = static_cast<ComRect*>(comAllocateMemoryInternal(nullptr, bytes));
            if (!found) {
                IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
                status = kComNoMemory;
                break;
            }
        }
        for (int k = table.count - 1; k >= 0; --k) {
            const Component& c = table.items[k];
            const int bw = c.endX - c.minX, bh = c.endY - c.minY;
            if (bw >= minPx && bw < maxPx && bh >= minPx && bh < maxPx && long(bw) * bh < areaPx)
                found[listed++] = {c.minX, c.minY, bw, bh};
            else
                table.Remove(k);
        }
        // Copies the tight boxes of all listed regions, before maxCount and the margin are
        // applied; the rest of dst is left as it was.
        if (dst && dstStride > 0)
            for (int k = 0; k < listed; ++k)
                for (int y = found[k].y; y < found[k].y + found[k].height; ++y)
                    std::memcpy(dst + ptrdiff_t(y) * dstStride + found[k].x, src + ptrdiff_t(y) * srcStride + found[k].x,
                                size_t(found[k].width));
        if (count && list && listed > 0) {
            // A maxCount of 0 or less gets here only with a null *list, and then means no limit.
            const int n = maxCount > 0 && maxCount < listed ? maxCount : listed;
            *count = n;
            if (!*list) {
                const uint32_t bytes = uint32_t(n) * uint32_t(sizeof(ComRect));
                *list = static_cast<ComRect*>(comAllocateMemoryInternal(nullptr, bytes));
                if (!*list) {
                    IMVA_LOG(kL1, kSrc, "Error!! - Memory allocated. AllocatedSize=%u\n", bytes);
                    status = kComNoMemory;
                    break;
                }
                std::memset(*list, 0, bytes);
            }
            const int m = Pixels(resolution, margin);
            for (int k = 0; k < n; ++k) {
                // With a margin of 5, x 3 and width 10 become -2 and 20, and clipping at the left
                // edge turns them into 0 and 18. The right and bottom checks use the corrected x
                // and y, so they must come last.
                ComRect r{found[k].x - m, found[k].y - m, found[k].width + 2 * m, found[k].height + 2 * m};
                if (r.x < 0) {
                    r.width += r.x;
                    r.x = 0;
                }
                if (r.y < 0) {
                    r.height += r.y;
                    r.y = 0;
                }
                if (r.x + r.width > width) r.width = width - r.x;
                if (r.y + r.height > height) r.height = height - r.y;
                (*list)[k] = r;
            }
        }
    } while (false);
    if (found) FreeMemoryInternal(found);
    table.Release();
    if (edge) FreeMemoryInternal(edge);
    IMVA_LOG(kL7, kSrc, "Out\n");
    return status;
}

}  // namespace imva
