/* The IO thread's checks of what the scanner sends against the job: a side
 * that ends must have brought image data; the size that the end of a
 * scanner JPEG page reports (the JPEG header the page gets) must be the
 * window's; a demultiplexed stream must hold both sides of the lines its end
 * reports; and a side of unknown size may not grow past the job's longest
 * page. A side that fails them fails its page as a transfer error would. */
#include <algorithm>
#include <cstdint>

#include "ByteOrder.h"
#include "IOThread.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint32_t kLongPageEntry = 6;

}  // namespace

uint32_t LongestPageLines(const SCANPARAMETER_VER200& sp, const uint8_t* inquiry) {
    if (sp.LineNum != 0 && sp.LineNum != kUnknownLength) return sp.LineNum;
    /* The long-page table: a count, then entries of a kind byte, the
     * resolution in tens and the length in pixels at that resolution. */
    uint64_t lines = 0;
    const uint32_t table = Be16(inquiry + 48);
    if (table && table < kInquirySize) {
        for (uint32_t i = 0, n = inquiry[table]; i < n && table + 1 + (i + 1) * kLongPageEntry <= kInquirySize; ++i) {
            const uint8_t* entry = inquiry + table + 1 + i * kLongPageEntry;
            if (entry[1]) lines = std::max<uint64_t>(lines, uint64_t(Be32(entry + 2)) * sp.YRes / (entry[1] * 10u));
        }
    }
    const uint32_t base = Be16(inquiry + 16);
    if (!lines && base) lines = uint64_t(Be24(inquiry + 27)) * sp.YRes / base;
    return uint32_t(std::min<uint64_t>(lines, UINT32_MAX));
}

bool IOThreadRun::HeaderFitsWindow() const {
    const uint32_t width = io_->dwImageWidth, lines = io_->dwImageHeight, bytes = io_->dwImageBytesPerLine;
    bool fits = width && lines;
    if (model_->blHWProcessMayDeform) {
        /* The scanner may crop, turn or resize the page: its size only has
         * to be one the job's longest page allows. */
        fits = fits && (!longestBytes_ || uint64_t(width) * lines <= longestBytes_);
    } else {
        fits = fits && width == sp_.PixelNum && (!bytes || bytes == bytesPerLine_) &&
               (!longestLines_ || lines <= longestLines_);
    }
    if (!fits)
        DbgPrintf(1, "IOThread: the page's header (%u x %u, %u bytes a line) does not fit the window (%u x %u, %u bytes a line)",
                  width, lines, bytes, sp_.PixelNum, longestLines_, bytesPerLine_);
    return fits;
}

bool IOThreadRun::SideFits(uint32_t length, uint32_t end) const {
    const bool ends = eop_ || eos_ || eof_;
    const uint64_t bytes = sideBytes_[OnRear() ? 1 : 0] + (ends ? end : length);
    if (!ends) {
        if (!longestBytes_ || bytes <= longestBytes_) return true;
        DbgPrintf(1, "IOThread: the page goes on past %llu bytes, longer than the job's longest page of %u lines",
                  (unsigned long long)bytes, longestLines_);
        return false;
    }
    if (bytes == 0 && !blank_ && !item_->blContinuousScan) {
        DbgPrintf(1, "IOThread: the page ended without image data");
        return false;
    }
    if (IsJpegClass(sp_.ScanMode)) return HeaderFitsWindow();
    if (rules_.doubledPage && !sizeUnknown_ && io_->dwImageHeight &&
        bytes < 2 * uint64_t(io_->dwImageHeight) * bytesPerLine_) {
        DbgPrintf(1, "IOThread: a duplex stream of %llu bytes cannot hold two sides of %u lines",
                  (unsigned long long)bytes, io_->dwImageHeight);
        return false;
    }
    return true;
}

}  // namespace ovrdrv
