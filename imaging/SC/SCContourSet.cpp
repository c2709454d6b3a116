/* Contour sets: create, add, remove, free, bounds, point-in-contour,
 * containment and the size summary. */
#include <cstdio>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "SCContours.h"
#include "SCLog.h"

namespace imva {
namespace {

// Entries added to a contour list when it is full; this is a count, not bytes.
constexpr int64_t kListGrowth = 1024;

/* A block of n elements of `width` bytes, not zero-filled; null when the
 * size does not fit the allocator. */
void* AllocateElements(int64_t n, uint64_t width) {
    // Dividing the limit instead of multiplying n keeps the test itself from overflowing: for
    // 8-byte elements the largest n is 536,870,911. A count of zero also gives null, so a caller
    // for whom empty is legal must ask for at least one element.
    if (n <= 0 || uint64_t(n) > UINT32_MAX / width) return nullptr;
    return AllocateMemory(nullptr, uint32_t(uint64_t(n) * width), 0);
}

// Takes the pointer by reference so that the set's own field is cleared and no stale address stays
// behind.
template <typename T>
void Release(T*& p) {
    FreeMemoryBlock(p);
    p = nullptr;
}

}  // namespace

// Clears the record first, so that a failure part way can hand the whole set to SCFreeContours
// with the buffers not yet made still null. A capacity of zero or less is no error: that list
// stays null with room for nothing, and SCAddContour can create a contour list later when growing
// is allowed.
int64_t SCCreateContours(SCContourSet* set, int64_t maxPoints, int64_t maxOuter, int64_t maxInner) {
    memset(set, 0, sizeof *set);
    struct {
        int64_t capacity;
        void** buffer;
        int64_t* max;
        uint64_t width;
    } wanted[3] = {{maxPoints, reinterpret_cast<void**>(&set->points), &set->maxPoints, sizeof(SCPoint)},
                   {maxOuter, reinterpret_cast<void**>(&set->outer), &set->maxOuter, sizeof(SCContour)},
                   {maxInner, reinterpret_cast<void**>(&set->inner), &set->maxInner, sizeof(SCContour)}};
    for (auto& w : wanted) {
        if (w.capacity <= 0) continue;
        *w.buffer = AllocateElements(w.capacity, w.width);
        if (!*w.buffer) {
            SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
            SCFreeContours(set);
            return -4001;
        }
        *w.max = w.capacity;
    }
    return 0;
}

// Clears the four pointers but leaves counts and capacities as they were, so the set must go
// through SCCreateContours before it is filled again.
int64_t SCFreeContours(SCContourSet* set) {
    Release(set->points);
    Release(set->outer);
    Release(set->inner);
    Release(set->children);
    return 0;
}

// Files a contour whose points are already in place: the entry keeps the pointer, and no point is
// copied. Adding n to numPoints is what claims the points at the tail of the set's buffer; on
// failure that count is unchanged, and the next contour may overwrite them. Kinds other than
// kSCOuter go to the inner list.
int64_t SCAddContour(SCPoint* points, int64_t n, int64_t left, int64_t right, int64_t top, int64_t bottom,
                     uint8_t kind, uint8_t grow, SCContourSet* set) {
    const bool outer = kind == kSCOuter;
    SCContour*& list = outer ? set->outer : set->inner;
    int64_t& count = outer ? set->numOuter : set->numInner;
    int64_t& capacity = outer ? set->maxOuter : set->maxInner;
    if (count >= capacity) {
        if (!grow) {
            if (outer)
                SC_WARNING("[%s:%d] Warning! #3145 Buffer is full.\n");
            else
                SC_WARNING("[%s:%d] Warning! #3146 Buffer is full.\n");
            return -1;
        }
        // The new list is obtained before the old one is freed, so running out of memory leaves
        // the set as it was. Growing moves the entries, which makes earlier pointers to them,
        // including the child links, invalid.
        SCContour* bigger = static_cast<SCContour*>(AllocateElements(capacity + kListGrowth, sizeof(SCContour)));
        if (!bigger) {
            SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
            return -4001;
        }
        if (count > 0) memcpy(bigger, list, size_t(count) * sizeof(SCContour));
        FreeMemoryBlock(list);
        list = bigger;
        capacity += kListGrowth;
    }
    SCContour& c = list[count];
    c.kind = outer ? kSCOuter : kSCInner;
    c.points = points;
    c.numPoints = n;
    c.left = left;
    c.right = right;
    c.top = top;
    c.bottom = bottom;
    // The box is inclusive: left 10 and right 13 give width 4 and centre 11, rounded down.
    c.centerX = (left + right) >> 1;
    c.centerY = (top + bottom) >> 1;
    c.width = right - left + 1;
    c.height = bottom - top + 1;
    c.outerChildren = c.innerChildren = nullptr;
    c.numOuterChildren = c.numInnerChildren = 0;
    ++count;
    set->numPoints += n;
    return 0;
}

// Removes in constant time by moving the last entry into the gap, so the list's order changes, and
// a loop that removes while walking forward must look at the same index again. A given entry takes
// precedence over the index. The points stay in the buffer and numPoints is not reduced; child
// links made earlier must be rebuilt.
int64_t SCRemoveContour(uint8_t kind, int64_t index, SCContour* entry, SCContourSet* set) {
    const bool outer = kind == kSCOuter;
    SCContour* list = outer ? set->outer : set->inner;
    int64_t& count = outer ? set->numOuter : set->numInner;
    if (count <= 0) return 0;
    --count;
    int64_t at = entry ? entry - list : index;
    if (at < 0 || at >= count) return 0; /* the last entry (or an index outside the list): nothing moves */
    list[at] = list[count];
    return 0;
}

// Needs at least one point, since the first one seeds all four limits. From then on left never
// exceeds right, so a value that raises the maximum cannot also lower the minimum, and else-if is
// enough.
void SCContourBounds(const SCPoint* points, int64_t n, int64_t* left, int64_t* right, int64_t* top,
                     int64_t* bottom) {
    *left = *right = points[0].x;
    *top = *bottom = points[0].y;
    for (int64_t i = 1; i < n; ++i) {
        const int64_t x = points[i].x, y = points[i].y;
        if (x > *right)
            *right = x;
        else if (x < *left)
            *left = x;
        if (y > *bottom)
            *bottom = y;
        else if (y < *top)
            *top = y;
    }
}

// Returns -1 inside, 0 on the outline and 1 outside, by counting how often the outline crosses the
// tested column above and below the point and the tested row to its left and right. It relies on
// successive points being neighbours.
int64_t SCPointInContour(int64_t x, int64_t y, const SCPoint* points, int64_t n) {
    int64_t start = -1;
    for (int64_t i = 0; i < n && start < 0; ++i) {
        if (points[i].x == x && points[i].y == y) return 0;
        // Starting from a point off both the row and the column means that no run along either is
        // split by the end of the array, and that k - 1 below is not negative.
        if (points[i].x != x && points[i].y != y) start = i;
    }
    if (start < 0) {
        /* Every point lies on the tested row or column: outside unless on it. */
        for (int64_t i = 0; i < n; ++i)
            if (points[i].x == x && points[i].y == y) return 0;
        return 1;
    }
    auto at = [&](int64_t k) -> const SCPoint& { return points[(start + k) % n]; };
    int64_t above = 0, below = 0, leftCount = 0, rightCount = 0;
    for (int64_t k = 0; k < n;) {
        const SCPoint& p = at(k);
        if (p.x == x && p.y == y) return 0;
        const bool column = p.x == x, row = p.y == y;
        if (!column && !row) {
            ++k;
            continue;
        }
        int64_t m = k;
        while (m < n && (column ? at(m).x == x : at(m).y == y)) {
            if (at(m).x == x && at(m).y == y) return 0;
            ++m;
        }
        const SCPoint& before = at(k - 1);
        const SCPoint& after = at(m % n);
        // A run along the column is a crossing if the outline leaves it on the other side. For x =
        // 5, neighbours at 4 and 6 count, while 4 and 4 merely touch the column. The row test
        // works alike.
        if (column && before.x != after.x) ++(p.y < y ? above : below);
        if (row && before.y != after.y) ++(p.x < x ? leftCount : rightCount);
        k = m;
    }
    // One odd count is enough. For the outline of the square from (0,0) to (4,4) and the point
    // (2,2) each count is 1, so the result is -1.
    return ((above | below | leftCount | rightCount) & 1) ? -1 : 1;
}

// Links each contour to those lying within it. A row index narrows the search: a box that holds
// another also covers its centre row, so just the contours listed for that row are tested. The
// pairs are visited twice, first to count and then to store. The links point at entries of the
// outer and inner lists, so adding or removing contours afterwards calls for a new run.
int64_t SCBuildContainment(SCContourSet* set) {
    const int64_t total = set->numOuter + set->numInner;
    if (total <= 0) return 0;
    auto entry = [&](int64_t i) -> SCContour& { return i < set->numOuter ? set->outer[i] : set->inner[i - set->numOuter]; };
    int64_t maxBottom = -1;
    for (int64_t i = 0; i < total; ++i)
        if (entry(i).bottom > maxBottom) maxBottom = entry(i).bottom;
    if (maxBottom < 0) maxBottom = 0;

    /* Row index in compressed form: row r's entries are bucket[start[r] ..
     * start[r + 1] - 1], sized by a counting pass so no row overflows. */
    const int64_t rows = maxBottom + 1;
    int64_t* start = static_cast<int64_t*>(AllocateElements(rows + 1, sizeof(int64_t)));
    if (!start) {
        SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
        return -4001;
    }
    memset(start, 0, size_t(rows + 1) * sizeof(int64_t));
    int64_t cells = 0;
    for (int64_t i = 0; i < total; ++i) {
        const SCContour& c = entry(i);
        const int64_t top = c.top > 0 ? c.top : 0;
        // Row r is counted one place further on, so that the running sum below turns counts into
        // starts: rows with 2, 0 and 3 entries give 0, 2, 2, 5, and row 2 owns bucket[2] to
        // bucket[4].
        for (int64_t r = top; r <= c.bottom; ++r) ++start[r + 1];
        if (c.bottom >= top) cells += c.bottom - top + 1;
    }
    SCContour** bucket = static_cast<SCContour**>(AllocateElements(cells > 0 ? cells : 1, sizeof(SCContour*)));
    if (!bucket) {
        FreeMemoryBlock(start);
        SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
        return -4001;
    }
    for (int64_t r = 0; r < rows; ++r) start[r + 1] += start[r];
    {
        int64_t* fill = static_cast<int64_t*>(AllocateElements(rows, sizeof(int64_t)));
        if (!fill) {
            FreeMemoryBlock(bucket);
            FreeMemoryBlock(start);
            SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
            return -4001;
        }
        // The write positions move as the buckets fill, so they are a copy; start itself is still
        // needed for the lookups.
        memcpy(fill, start, size_t(rows) * sizeof(int64_t));
        for (int64_t i = 0; i < total; ++i) {
            SCContour& c = entry(i);
            for (int64_t r = c.top > 0 ? c.top : 0; r <= c.bottom; ++r) bucket[fill[r]++] = &c;
        }
        FreeMemoryBlock(fill);
    }

    /* Calls visit(a, b) for every contour a inside contour b. */
    auto forEachContained = [&](auto visit) {
        for (int64_t i = 0; i < total; ++i) {
            SCContour& a = entry(i);
            if (a.centerY < 0 || a.centerY > maxBottom) continue;
            for (int64_t k = start[a.centerY]; k < start[a.centerY + 1]; ++k) {
                SCContour& b = *bucket[k];
                if (&b == &a) continue;
                if (a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom &&
                    SCPointInContour(a.points[0].x, a.points[0].y, b.points, b.numPoints) < 1)
                    visit(a, b);
            }
        }
    };

    // Counts from an earlier run are dropped here, as the first pass uses these fields as its
    // counters.
    for (int64_t i = 0; i < total; ++i) entry(i).numOuterChildren = entry(i).numInnerChildren = 0;
    int64_t links = 0;
    forEachContained([&](SCContour& a, SCContour& b) {
        ++(a.kind == kSCOuter ? b.numOuterChildren : b.numInnerChildren);
        ++links;
    });
    if (set->maxChildren < links) {
        Release(set->children);
        // Zeroed before the allocation, so that a failure does not leave a capacity beside a null
        // pointer.
        set->maxChildren = 0;
        set->children = static_cast<SCContour**>(AllocateElements(links, sizeof(SCContour*)));
        if (!set->children) {
            FreeMemoryBlock(bucket);
            FreeMemoryBlock(start);
            SC_ERROR("[%s:%d] Error! Allocate memory failed.\n");
            return -4001;
        }
        set->maxChildren = links;
    }
    set->numChildren = links;
    SCContour** next = set->children;
    // Cuts the shared array into slices, outer children first. With 2 outer and 1 inner child the
    // inner slice starts at next + 2, and next moves on by 3. The counts are then reset because
    // the second pass uses them as write positions and brings them back to the same values.
    for (int64_t i = 0; i < total; ++i) {
        SCContour& c = entry(i);
        c.outerChildren = next;
        c.innerChildren = next + c.numOuterChildren;
        next += c.numOuterChildren + c.numInnerChildren;
        c.numOuterChildren = c.numInnerChildren = 0;
    }
    forEachContained([&](SCContour& a, SCContour& b) {
        if (a.kind == kSCOuter)
            b.outerChildren[b.numOuterChildren++] = &a;
        else
            b.innerChildren[b.numInnerChildren++] = &a;
    });
    FreeMemoryBlock(bucket);
    FreeMemoryBlock(start);
    return 0;
}

int64_t SCDescribeContours(const SCContourSet* set, char* text, int64_t size) {
    if (!text || size < 1) return 0;
    /* The report counts a contour as 120 bytes and a point or child entry as
     * 8, the 64-bit layout's sizes, on every target (i386's contour is 104). */
    constexpr int64_t kEntry = 120;
    char built[1000];
    int used = 0;
    auto add = [&](const char* format, auto... values) {
        if (used < int(sizeof built) - 1) {
            // snprintf returns the length the full text would have had, so the position is capped
            // at 999 to stay within the buffer when the text is cut.
            const int n = snprintf(built + used, sizeof built - size_t(used), format, values...);
            if (n > 0) used = used + n < int(sizeof built) - 1 ? used + n : int(sizeof built) - 1;
        }
    };
    add("Outer contour size/capacity: %d / %d (%d KB)\n", int32_t(set->numOuter), int32_t(set->maxOuter),
        int32_t(set->maxOuter * kEntry / 1024));
    add("Inner contour size/capacity: %d / %d (%d KB)\n", int32_t(set->numInner), int32_t(set->maxInner),
        int32_t(set->maxInner * kEntry / 1024));
    add("Point buffer size/capacity: %d / %d (%d KB)\n", int32_t(set->numPoints), int32_t(set->maxPoints),
        int32_t(set->maxPoints * 8 / 1024));
    add("Total structure capacity: %d KB",
        int32_t(((set->maxOuter + set->maxInner) * kEntry + (set->maxPoints + set->maxChildren) * 8) / 1024));
    // The text is cut to the caller's size with one byte kept for the terminator.
    const int64_t n = used < size - 1 ? used : size - 1;
    memcpy(text, built, size_t(n));
    text[n] = '\0';
    return 0;
}

}  // namespace imva
