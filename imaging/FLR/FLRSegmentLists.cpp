/*
 * Threads a band's pooled segment records into singly linked lists by class, orders a list by
 * length and tests whether the main list covers enough of the band. Nothing is copied: the lists
 * run through the records' own pListNext, so a record sits in at most one list and the pool must
 * outlive them. FLRSortSegmentsIntoLists has to run first, since the other two work on the heads
 * it sets.
 */
#include "FLRSegmentLists.h"

#include <algorithm>

#include "Zek/Zek.h"

namespace imva {

namespace {

// *tail is read only once *head is set. The caller clears s->pListNext beforehand, which keeps the
// list terminated.
void Append(FLRSegment** head, FLRSegment** tail, FLRSegment* s) {
    if (*head == nullptr)
        *head = s;
    else
        (*tail)->pListNext = s;
    *tail = s;
}

}  // namespace

int FLRSortSegmentsIntoLists(FLRLineWork* w) {
    if (w->firstBlock.iUsed == 0) return Zek_NOTFOUND;
    w->pMainHead = w->pMainCursor = nullptr;
    w->pThickHead = w->pThickCursor = nullptr;
    w->pVeryThickHead = w->pVeryThickCursor = nullptr;
    // Blocks fill in order, so the first one with nothing used ends the walk.
    for (FLRSegmentBlock* b = &w->firstBlock; b != nullptr && b->iUsed != 0; b = b->pNextBlock) {
        for (int32_t i = 0; i < b->iUsed; ++i) {
            FLRSegment* s = &b->records[i];
            s->pListNext = nullptr;
            switch (s->byClass) {
            case 4:
            case 8:
            case 16:
            case 32: Append(&w->pMainHead, &w->pMainCursor, s); break;
            case 64: Append(&w->pThickHead, &w->pThickCursor, s); break;
            case 128: Append(&w->pVeryThickHead, &w->pVeryThickCursor, s); break;
            // A record of another class stays in the pool with a null link and joins no list.
            default: break;
            }
        }
    }
    // The cursors served as tails while the lists were built; now they go back to the heads for
    // reading.
    w->pMainCursor = w->pMainHead;
    w->pThickCursor = w->pThickHead;
    w->pVeryThickCursor = w->pVeryThickHead;
    return Zek_SUCCESS;
}

int FLRSortSegmentsByLength(FLRSegment** h, FLRSegment** cursor) {
    FLRSegment* head = *h;
    if (head == nullptr) return Zek_NOTFOUND;
    if (head->pListNext != nullptr) {
        FLRSegment* second = head->pListNext;
        if (second->iLength > head->iLength) {
            head->pListNext = second->pListNext;
            second->pListNext = head;
            head = second;
        }
        /* Records before r are in order; prev is the one just before r. */
        FLRSegment* prev = head->pListNext;
        for (FLRSegment* r = prev->pListNext; r != nullptr;) {
            FLRSegment* next = r->pListNext;
            // Lengths 5, 9, 9 first swap to 9, 5; the second 9 then ties with the head and goes in
            // front of it.
            if (r->iLength >= head->iLength) {
                prev->pListNext = next;
                r->pListNext = head;
                head = r;
            } else {
                FLRSegment* before = head;
                FLRSegment* q = head->pListNext;
                while (q != r && q->iLength > r->iLength) {
                    before = q;
                    q = q->pListNext;
                }
                // Reaching r itself means it is the shortest so far and stays in place. Otherwise
                // it is unlinked and prev remains the end of the sorted part.
                if (q == r) {
                    prev = r;
                } else {
                    prev->pListNext = next;
                    before->pListNext = r;
                    r->pListNext = q;
                }
            }
            r = next;
        }
    }
    *h = head;
    *cursor = head;
    return Zek_SUCCESS;
}

int FLRCheckLineCoverage(FLRLineWork* w) {
    const int32_t first = w->iFirstPosition;
    const int32_t last = w->iLastPosition;
    const int32_t n = last + 1 - first;
    int64_t sum = 0;
    int32_t lowest = last + 1;
    int32_t highest = first - 1;
    bool any = false;
    for (FLRSegment* s = w->pMainHead; s != nullptr; s = s->pListNext) {
        // Any of the three kFLRSegErased bits makes a segment count, but a failed check clears
        // only kFLRSegRemove.
        if ((s->wFlags & kFLRSegErased) == 0) continue;
        any = true;
        sum += s->iLength;
        lowest = std::min(lowest, s->iFirst);
        highest = std::max(highest, s->iLast);
    }
    if (!any) return Zek_SUCCESS;
    // For a band 0..299 the lengths must add up to at least 150, the lowest position be at most 99
    // and the highest at least 199.
    const bool plausible = sum >= n / 2 && lowest <= (last + 2 * first) / 3 && highest >= (first + 2 * last) / 3;
    if (!plausible)
        for (FLRSegment* s = w->pMainHead; s != nullptr; s = s->pListNext)
            if (s->wFlags & kFLRSegErased) s->wFlags = uint16_t(s->wFlags & ~kFLRSegRemove);
    return Zek_SUCCESS;
}

}  // namespace imva
