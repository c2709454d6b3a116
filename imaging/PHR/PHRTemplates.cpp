/*
 * Fills two flat buffers with the pixel lists of circles of growing diameter. PHRBuildTemplates
 * appends list after list through Builder, and the table's slots point into the buffers rather
 * than own storage. The offsets suit just those images whose rows have the width given at build
 * time, while the points do not depend on it. PHRFreeTemplates ends the life of every list at
 * once.
 */
#include "PHRTemplates.h"

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

// Append cursor over both buffers: entry k has its offset at offsets[k] and its point at
// points[2k] and points[2k + 1]. A list is contiguous because it is filled before the next is
// opened. Add checks no bound, so kPHRTemplateEntries must cover what the loops add.
struct Builder {
    int32_t* offsets;
    int32_t* points;
    int32_t used;
    int32_t width;

    /* Opens a list at the next free place. */
    PHRTemplateList Open() { return {offsets + used, points + 2 * used, 0}; }
    void Add(PHRTemplateList& l, int32_t x, int32_t y) {
        offsets[used] = y * width + x;
        points[2 * used] = x;
        points[2 * used + 1] = y;
        ++used;
        ++l.nCount;
    }
};

}  // namespace

int PHRBuildTemplates(PHRTemplateTable* table, int32_t workingWidth) {
    memset(table, 0, sizeof *table);
    int32_t* offsets = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRTemplateEntries * 4u, 0));
    int32_t* points = static_cast<int32_t*>(AllocateMemory(nullptr, kPHRTemplateEntries * 8u, 0));
    if (!offsets || !points) {
        MDBG(0x80000001, "", "", "[%s:%d] Error! Allocate memory fail.\n", "PHRTools.c", __LINE__);
        FreeMemoryBlock(offsets);
        FreeMemoryBlock(points);
        return -4001;
    }
    table->pOffsetBuffer = offsets;
    table->pPointBuffer = points;
    Builder b{offsets, points, 0, workingWidth};
    for (int32_t d = kPHRSmallestDiameter; d <= kPHRLargestDiameter; ++d) {
        PHRTemplateList* slot = table->byDiameter[d].lists;
        int32_t sq[kPHRLargestDiameter];
        // Distances from the centre are doubled to stay in integers, so the limits are d and d - 6
        // squared. For d = 20 and row 10, columns 0 to 2 give 362, 290 and 226, within 400 and
        // above 196; column 3 gives 170 and falls in the hole.
        for (int32_t i = 0; i < d; ++i) sq[i] = (2 * i - (d - 1)) * (2 * i - (d - 1));
        const int32_t disc = d * d, hole = (d - 6) * (d - 6);
        auto inDisc = [&](int32_t i, int32_t j) { return sq[i] + sq[j] <= disc; };
        auto inRing = [&](int32_t i, int32_t j) { return sq[i] + sq[j] <= disc && sq[i] + sq[j] > hole; };
        /* rows j0 .. j1 (or columns, by column), both shapes; `fromEnd`
         * counts from the bottom-right pixel */
        auto rows = [&](int ringSlot, bool (*keepRow)(int32_t, int32_t), bool fromEnd) {
            for (int shape = 0; shape < 2; ++shape) {
                PHRTemplateList l = b.Open();
                for (int32_t j = 0; j < d; ++j) {
                    if (!keepRow(j, d)) continue;
                    for (int32_t i = 0; i < d; ++i)
                        if (shape == 0 ? inRing(i, j) : inDisc(i, j))
                            fromEnd ? b.Add(l, i - (d - 1), j - (d - 1)) : b.Add(l, i, j);
                }
                slot[ringSlot + 5 * shape] = l;
            }
        };
        auto columns = [&](int ringSlot, bool (*keepColumn)(int32_t, int32_t), bool fromEnd) {
            for (int shape = 0; shape < 2; ++shape) {
                PHRTemplateList l = b.Open();
                for (int32_t i = 0; i < d; ++i) {
                    if (!keepColumn(i, d)) continue;
                    for (int32_t j = 0; j < d; ++j)
                        if (shape == 0 ? inRing(i, j) : inDisc(i, j))
                            fromEnd ? b.Add(l, i - (d - 1), j - (d - 1)) : b.Add(l, i, j);
                }
                slot[ringSlot + 5 * shape] = l;
            }
        };
        rows(kPHRRing, [](int32_t, int32_t) { return true; }, false);
        // For odd d the middle line belongs to both halves: row 10 of d = 21 passes both tests,
        // while d = 20 splits between rows 9 and 10.
        rows(kPHRRingUpper, [](int32_t j, int32_t dd) { return 2 * j <= dd - 1; }, false);
        rows(kPHRRingLower, [](int32_t j, int32_t dd) { return 2 * j >= dd - 1; }, true);
        columns(kPHRRingLeft, [](int32_t i, int32_t dd) { return 2 * i <= dd - 1; }, false);
        columns(kPHRRingRight, [](int32_t i, int32_t dd) { return 2 * i >= dd - 1; }, true);
    }
    return 0;
}

void PHRFreeTemplates(PHRTemplateTable* table) {
    FreeMemoryBlock(table->pOffsetBuffer);
    FreeMemoryBlock(table->pPointBuffer);
    memset(table, 0, sizeof *table);
}

}  // namespace imva
