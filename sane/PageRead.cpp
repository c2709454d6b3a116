/* sane_read: the output image out of the page buffer, or one half of a split page. */
#include <algorithm>
#include <cstring>

#include "EntryPoints.h"
#include "Internal.h"
#include "PageImage.h"
#include "PageTraffic.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

// An unsplit page is one run of bytes; a split page is gathered line by line from a wider source
// image. EOF comes in a call of its own with length 0, after the call that took the last bytes.
SANE_Status ReadScanData(SANE_Handle h, SANE_Byte* buf, SANE_Int maxLen, SANE_Int* len) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(h);
    DBG(2, "=>sane_read(), max_len = %d\n", maxLen);
    SANE_Status st = SANE_STATUS_GOOD;
    uint32_t n = 0;
    if (len) *len = 0;
    if (!s || !len || (!buf && maxLen > 0)) return SANE_STATUS_INVAL;
    FinishPendingCancel(s);
    if (!s->scanning) {
        st = SANE_STATUS_CANCELLED;
    } else if (maxLen <= 0) {
        st = SANE_STATUS_GOOD; /* nothing fits: nothing is copied */
    } else if (s->adv_setting.SplitImage != 1 && s->adv_setting.SplitImage != 2) {
        n = std::min<uint32_t>((uint32_t)maxLen, s->window_remain_size);
        if (n == 0) {
            st = SANE_STATUS_EOF;
        } else {
            memcpy(buf, s->pages->readAt, n);
            s->pages->readAt += n;
            s->window_remain_size -= n;
        }
    } else {
        const bool vertical = s->adv_setting.SplitImage == 2;
        DBG(3, vertical ? "Split image vertical\n" : "Split image horizontal\n");
        const uint32_t bpl = s->splitImageInfo.BytesPerLine;
        // The second half of a vertical split starts bpl bytes into each source line; a horizontal
        // split reads from the line's start.
        const uint32_t o = (vertical && !s->bIsSplitImage_FirstPart) ? bpl : 0;
        uint32_t& r = s->dwRemainBytesInALine;
        if (s->window_remain_size == 0) {
            r = 0;
            s->bIsSplitImage_FirstPart = !s->bIsSplitImage_FirstPart;
            st = SANE_STATUS_EOF;
        } else {
            if (r > 0) {
                n = std::min<uint32_t>((uint32_t)maxLen, r);
                // r bytes of this line are still owed: with bpl 100 and maxLen 60, the first call
                // takes 60 and leaves r = 40, and the next resumes at offset 60.
                memcpy(buf, s->pSplitImageHead + o + bpl - r, n);
                r -= n;
                if (r == 0) s->pSplitImageHead += s->dwOriginBytesPerLine;
            } else if (bpl > (uint32_t)maxLen) {
                n = (uint32_t)maxLen;
                memcpy(buf, s->pSplitImageHead + o, n);
                r = bpl - n;
            } else if (bpl > 0) {
                // Whole lines only: maxLen 250 with bpl 100 gives k = 2 and 200 bytes.
                const uint32_t k = std::min<uint32_t>((uint32_t)maxLen, s->window_remain_size) / bpl;
                for (uint32_t i = 0; i < k; ++i) {
                    memcpy(buf + (size_t)i * bpl, s->pSplitImageHead + o, bpl);
                    s->pSplitImageHead += s->dwOriginBytesPerLine;
                }
                n = k * bpl;
            }
            // The min keeps the unsigned count from wrapping below 0.
            s->window_remain_size -= std::min(n, s->window_remain_size);
            if (n == 0) st = SANE_STATUS_EOF;
        }
    }
    // n is 0 at every EOF, so logging before CountPageRead misses nothing; bPageOpen keeps further
    // reads past the end from logging again.
    if (st == SANE_STATUS_EOF && s->bPageOpen) LogPageTraffic();
    if (st == SANE_STATUS_EOF) s->bPageOpen = 0;
    CountPageRead(n);
    *len = (SANE_Int)n;
    DBG(2, "<=sane_read(), read size = %u, remain size = %u, status = %s\n", n, s->window_remain_size,
        get_error_string(st));
    return st;
}

}  // namespace ovrsane
