/* A whole scan through the job and page exports, as the SANE backend runs
 * it: the parameters, the job bracket, and per page OvrStartScan with the
 * call-back, a wait for the page's end (or its error) and OvrStopScan, while
 * the feeder has paper. Each page keeps its bytes and the status lists of
 * its blocks. The expected pages come from the emulator's page source. */
#ifndef OVRDRV_TESTS_SCANRUN_H
#define OVRDRV_TESTS_SCANRUN_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "ExportSession.h"
#include "OvrDrv.h"
#include "PageSource.h"
#include "ScanParameters.h"

namespace ovrdrv_test {

/* A scanner that sends raw pages: its inquiry offers no JPEG transfer, so
 * that the model asks for the raster itself. */
inline Profile RawProfile(uint8_t duplexMode = 0, Profile p = vexo_emu::gen2::SentrelD110()) {
    p.inquiry[52] = uint8_t(p.inquiry[52] & ~0x10);  // JPEG colour
    p.inquiry[51] = uint8_t(p.inquiry[51] & ~0x01);  // JPEG gray
    p.duplexMode = duplexMode;
    return p;
}

/* Sheets of one length (in 1/100 inch) for the emulator's feeder. */
inline std::vector<vexo_emu::gen2::FeederSheet> Sheets(size_t n, unsigned lengthInch100 = 150) {
    vexo_emu::gen2::FeederSheet f;
    f.lengthInch100 = lengthInch100;
    return std::vector<vexo_emu::gen2::FeederSheet>(n, f);
}

inline void Load(Session& s, const std::vector<vexo_emu::gen2::FeederSheet>& sheets) {
    s.served.server()->WithScanner([&](Scanner& sc) {
        sc.LoadFeeder(sheets);
        return 0;
    });
}

struct ScannedPage {
    long start = -1, stop = -1;
    std::vector<uint8_t> data;
    std::vector<std::vector<int64_t>> lists;  // the non-zero codes of each block's list
    long lines = 0;
    bool ended = false;  // an end of page, file or sheet came
    bool Has(int64_t code) const {
        for (const auto& l : lists)
            for (int64_t c : l)
                if (c == code) return true;
        return false;
    }
};

struct ScanResult {
    long setParameter = -1, startJob = -1, stopJob = -1;
    std::vector<ScannedPage> pages;
};

/* What the call-back receives; one scan at a time. */
class PageCollector {
public:
    static PageCollector& Get() {
        static PageCollector c;
        return c;
    }
    static long Callback(DWORD, void*, void* ptr, DWORD size, long lines, long, void* list) {
        PageCollector& c = Get();
        std::lock_guard<std::mutex> lock(c.mutex_);
        const STATUSLIST_VER200* l = static_cast<const STATUSLIST_VER200*>(list);
        std::vector<int64_t> codes;
        /* A block without data, an end code or an error ends the page. */
        bool end = !ptr;
        for (int i = 0; l && i < 6; ++i) {
            if (!l->Status[i]) continue;
            codes.push_back(l->Status[i]);
            /* Skew and blank-page warnings leave the page going. */
            end = end || (l->Status[i] != -2033 && l->Status[i] != -2039);
        }
        if (ptr && size != 0xFFFFFFFFu) {
            const uint8_t* p = static_cast<const uint8_t*>(ptr);
            c.page_.data.insert(c.page_.data.end(), p, p + size);
        }
        if (lines > 0) c.page_.lines += lines;
        c.page_.lists.push_back(codes);
        if (end) {
            c.page_.ended = true;
            c.cond_.notify_all();
        }
        return c.answer_;
    }
    void Reset(long answer = 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        page_ = ScannedPage();
        answer_ = answer;
    }
    /* The page once it ended, or what came within the time. */
    ScannedPage Wait(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait_for(lock, limit, [this] { return page_.ended; });
        return page_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    ScannedPage page_;
    long answer_ = 0;
};

/* How a scan is driven. */
struct ScanPlan {
    unsigned maxPages = 20;
    long blockSize = 0;
    unsigned cancelOnPage = 0;  // OvrStopScan with control 1 on this page (1-based)
    std::chrono::milliseconds pageLimit{20000};
    std::function<void()> afterStartJob;  // settings of the job's bracket (hardware image processing)
};

/* Turns the scanner's own crop-deskew on for the session's job, which may
 * reshape its pages: a step of the job's bracket. */
inline void TurnTheScannersCropOn(Session& s) {
    HWIMAGEPROCPARAMETER_VER200 crop = {};
    crop.Version = 200;
    crop.Size = sizeof crop;
    crop.CropDeskew = 1;
    ASSERT_EQ(OvrSetHWProcess(kApp, &s.handle, &crop, 0), 0);
}

inline bool PaperInFeeder(Session& s) {
    long sensor = 0;
    uint8_t byte = 0;
    return OvrSensorStatus(kApp, &s.handle, &sensor, &byte, 0) == 0 && byte == 1;
}

inline ScanResult RunScan(Session& s, SCANPARAMETER_VER200 p, const ScanPlan& plan = {}) {
    ScanResult r;
    r.setParameter = OvrSetParameter(kApp, &s.handle, &p);
    if (r.setParameter != 0) return r;
    r.startJob = OvrStartJob(kApp, &s.handle);
    if (plan.afterStartJob) plan.afterStartJob();
    PageCollector& c = PageCollector::Get();
    for (unsigned n = 1; n <= plan.maxPages; ++n) {
        if (n > 1 && !s.item()->blAPJobWorking) break;
        c.Reset();
        ScannedPage page;
        page.start = OvrStartScan(kApp, &s.handle, &PageCollector::Callback, plan.blockSize);
        if (page.start == 0) {
            const ScannedPage got = c.Wait(plan.pageLimit);
            page.data = got.data;
            page.lists = got.lists;
            page.lines = got.lines;
            page.ended = got.ended;
            /* A page that does not end fails the case, and the cancel ends
             * its read, where a plain stop would wait for it. */
            if (!page.ended)
                ADD_FAILURE() << "page " << n << " did not end within " << plan.pageLimit.count()
                              << " ms; the scan is cancelled";
        }
        page.stop = OvrStopScan(kApp, &s.handle, plan.cancelOnPage == n || (page.start == 0 && !page.ended) ? 1 : 0);
        r.pages.push_back(page);
        if (page.start != 0) break;
    }
    r.stopJob = OvrStopJob(kApp, &s.handle);
    return r;
}

/* The bytes the emulator's page source gives for a side of a sheet. */
inline std::vector<uint8_t> ExpectedSide(const vexo_emu::PageGeometry& g, unsigned sheet, vexo_emu::Side side) {
    vexo_emu::PageSource source(g, sheet, side);
    std::vector<uint8_t> out;
    source.Read(size_t(source.size()), out);
    return out;
}

inline vexo_emu::PageGeometry Geometry(const SCANPARAMETER_VER200& p, uint32_t lines) {
    vexo_emu::PageGeometry g;
    g.format = p.BitsPerPixel == 24 ? vexo_emu::PixelFormat::Rgb24
                                    : p.BitsPerPixel == 8 ? vexo_emu::PixelFormat::Gray8 : vexo_emu::PixelFormat::LineArt;
    g.bytesPerLine = p.BytesPerLine;
    g.lines = lines;
    g.xres = p.XRes;
    g.yres = p.YRes;
    return g;
}

/* The padding value of channel c of a background line of w pixels of the
 * given channels: the emulator's background bytes are i % 251 (pixel x's
 * channel c at byte channels x x + c), and the value is the channel's mean
 * over the middle half of the line's pixels. */
inline uint8_t BackgroundPadding(uint32_t w, uint32_t c, uint32_t channels = 1) {
    uint32_t sum = 0;
    for (uint32_t x = w / 4; x < w - w / 4; ++x) sum += (channels * x + c) % 251;
    return uint8_t(sum / (w - 2 * (w / 4)));
}

}  // namespace ovrdrv_test

#endif
