/*
 * Labels the 8-connected foreground of an image and lists each component with its box and pixel
 * count. Creation sizes the buffers for one page size; detection can then run repeatedly at that
 * size, each run discarding the previous objects. A first pass gives runs provisional labels and
 * notes where labels touch, and Link joins these in a union-find forest. The roots then take
 * object records from the free list, and a last pass rewrites the labels to root ids while it
 * grows the boxes.
 */
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MRDFloodFill.h"

namespace imva {
namespace {

// Shortens the path while climbing: each visited label is pointed at its grandparent. A root is
// its own parent, so parents must be initialised before the first call.
uint32_t Root(uint32_t* parents, uint32_t label) {
    while (parents[label] != label) {
        parents[label] = parents[parents[label]];
        label = parents[label];
    }
    return label;
}

/* Links two labels; the smaller one stays the root, so that a component's
 * root is its smallest label. */
void Link(uint32_t* parents, uint32_t a, uint32_t b) {
    a = Root(parents, a), b = Root(parents, b);
    if (a < b)
        parents[b] = a;
    else if (b < a)
        parents[a] = b;
}

}  // namespace

int32_t MRDFloodFillCreate(MRDFloodFillContext* c, int32_t width, int32_t height) {
    memset(c, 0, sizeof *c);
    const uint64_t pixels = uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0);
    // A row holds at most one run per two columns, rounded up, and a run opens at most one label;
    // the extra entry is for label 0. For 5 x 2 pixels that is 3 * 2 + 1 = 7, enough for labels 1
    // to 6.
    const uint64_t capacity = uint64_t((width + 1) >> 1) * uint64_t(height > 0 ? height : 0) + 1;
    // The allocator gets 32-bit sizes, so a product that would be cut off is refused here; the
    // pointers then stay null and the failure branch below is taken.
    const bool fits = width > 0 && height > 0 && pixels * 4 <= UINT32_MAX && capacity * sizeof(MRDObject) <= UINT32_MAX;
    if (fits) {
        c->objects = static_cast<MRDObject*>(AllocateMemory(nullptr, uint32_t(capacity * sizeof(MRDObject)), 0));
        c->labels = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(pixels * 4), 0));
        c->equivalences = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(pixels * 4), 0));
        c->parents = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(capacity * 4), 0));
        c->records = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(capacity * 4), 0));
    }
    if (!c->objects || !c->labels || !c->equivalences || !c->parents || !c->records) {
        MDBG(0x80000001, "", "", "[%s:%d] Error! MRD floodfill Allocate memory fail.\n", "MRDFloodFill", __LINE__);
        MRDFloodFillDestroy(c);
        return -4001;
    }
    c->capacity = int32_t(capacity);
    c->width = width;
    c->height = height;
    return 0;
}

void MRDFloodFillDestroy(MRDFloodFillContext* c) {
    FreeMemoryBlock(c->objects);
    FreeMemoryBlock(c->labels);
    FreeMemoryBlock(c->equivalences);
    FreeMemoryBlock(c->parents);
    FreeMemoryBlock(c->records);
    memset(c, 0, sizeof *c);
}

void MRDFloodFillDetect(MRDFloodFillContext* c, const uint8_t* image, int32_t width, int32_t height, uint8_t mask) {
    // An unsized context or another page size leaves the earlier results untouched.
    if (!c->objects || width != c->width || height != c->height) return;
    /* 1: every record free, the lists empty, the maps clear */
    c->freeFirst = c->freeLast = nullptr;
    for (int32_t k = 1; k < c->capacity; ++k) {
        MRDObject& o = c->objects[k];
        // The box starts inverted, with left and top beyond the image, so that the first pixel
        // counted sets it.
        o = MRDObject{0, 0, width, height, 0, 0, 0, 0, c->freeLast, nullptr};
        if (c->freeLast)
            c->freeLast->next = &o;
        else
            c->freeFirst = &o;
        c->freeLast = &o;
    }
    c->listFirst = c->listLast = nullptr;
    c->objectCount = 0;
    const size_t pixels = size_t(width) * height;
    memset(c->labels, 0, pixels * 4);
    memset(c->equivalences, 0, pixels * 4);
    uint32_t* labels = c->labels;
    uint32_t* eq = c->equivalences;
    auto fg = [&](size_t i) { return (image[i] & mask) != 0; };

    /* 2, 3: provisional labels, one new label per run that found no
       labelled neighbour above it; each pixel keeps the first other label
       it meets after it got its own. */
    uint32_t next = 1;
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = size_t(y) * width;
        bool fresh = false; /* inside a run opened with a new label */
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = row + x;
            if (!fg(i)) {
                if (fresh) ++next;
                fresh = false;
                continue;
            }
            if (y == 0) {
                labels[i] = next;
                fresh = true;
                continue;
            }
            const size_t up = i - width;
            // At the edge columns an index may fall outside the neighbouring row; use[] is tested
            // before it is read.
            const size_t around[4] = {up - 1, up, up + 1, i - 1};
            const bool use[4] = {x > 0, true, x < width - 1, x > 0};
            for (int k = 0; k < 4; ++k) {
                if (!use[k] || !fg(around[k])) continue;
                const uint32_t l = labels[around[k]];
                if (!labels[i])
                    labels[i] = l;
                else if (!eq[i])
                    eq[i] = l;
            }
            if (!labels[i]) {
                labels[i] = next;
                fresh = true;
            }
            if (eq[i] == labels[i]) eq[i] = 0;
        }
        // Closes a run that reaches the last column; otherwise the next row's first new run would
        // reuse its label.
        if (fresh) ++next;
    }

    /* 4, 5: the label graph; components in the order of their smallest
       label, which is their id */
    uint32_t* parents = c->parents;
    for (uint32_t l = 0; l < next; ++l) parents[l] = l;
    for (size_t i = 0; i < pixels; ++i)
        if (labels[i] && eq[i]) Link(parents, labels[i], eq[i]);
    for (uint32_t l = 1; l < next; ++l) {
        if (Root(parents, l) != l) continue;
        MRDObject* o = c->freeFirst;
        if (!o) break;
        c->freeFirst = o->next;
        if (c->freeFirst)
            c->freeFirst->previous = nullptr;
        else
            c->freeLast = nullptr;
        o->id = l;
        o->previous = c->listLast;
        o->next = nullptr;
        if (c->listLast)
            c->listLast->next = o;
        else
            c->listFirst = o;
        c->listLast = o;
        ++c->objectCount;
        // Ids can have gaps, records cannot: with label 2 linked to 1, roots 1 and 3 get records 1
        // and 2, so records[3] = 2.
        c->records[l] = uint32_t(o - c->objects);
    }

    /* 6, 7: final labels, counts and boxes */
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (!labels[i]) continue;
            const uint32_t root = Root(parents, labels[i]);
            labels[i] = root;
            MRDObject& o = c->objects[c->records[root]];
            ++o.count;
            if (x < o.left) o.left = x;
            if (x > o.right) o.right = x;
            if (y < o.top) o.top = y;
            if (y > o.bottom) o.bottom = y;
        }
    for (MRDObject* o = c->listFirst; o; o = o->next) {
        o->width = o->right - o->left + 1;
        o->height = o->bottom - o->top + 1;
    }
}

}  // namespace imva
