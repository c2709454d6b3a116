/* Continuous scans through the job and page exports: the call-back's
 * blocks split into pages where an end of page or sheet comes, and a whole
 * continuous job read in one read or one read a page. */
#ifndef OVRDRV_TESTS_CONTINUOUSRUN_H
#define OVRDRV_TESTS_CONTINUOUSRUN_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "ScanRun.h"

namespace ovrdrv_test {

/* The pages of a continuous scan: the call-back's blocks, split where an
 * end of page or sheet comes. */
class ContinuousPages {
public:
    static ContinuousPages& Get() {
        static ContinuousPages c;
        return c;
    }
    static long Callback(DWORD, void*, void* ptr, DWORD size, long, long, void* list) {
        ContinuousPages& c = Get();
        std::lock_guard<std::mutex> lock(c.mutex_);
        if (ptr && size != 0xFFFFFFFFu) {
            const uint8_t* p = static_cast<const uint8_t*>(ptr);
            c.current_.insert(c.current_.end(), p, p + size);
        }
        const STATUSLIST_VER200* l = static_cast<const STATUSLIST_VER200*>(list);
        bool end = false;
        for (int i = 0; l && i < 6; ++i) {
            const int64_t code = l->Status[i];
            end = end || code == kEop || code == kEos;
            if (code && code != kEop && code != kEos && code != kEof) c.codes_.push_back(code);
        }
        if (c.probe_) c.probe_(c.current_.size() == (ptr && size != 0xFFFFFFFFu ? size : 0), end);
        if (end) {
            c.pages_.push_back(c.current_);
            c.current_.clear();
        } else if (!ptr || size == 0) {
            ++c.empty_;
        }
        c.cond_.notify_all();
        return c.answer_;
    }
    /* `probe`, when given, is called on the read thread with every block:
     * whether it is a page's first, and whether it ends the page. */
    void Reset(long answer, std::function<void(bool, bool)> probe = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        pages_.clear();
        current_.clear();
        empty_ = 0;
        codes_.clear();
        answer_ = answer;
        probe_ = std::move(probe);
    }
    /* The pages once n came, or a status or message, or when none came for
     * 20 s. */
    std::vector<std::vector<uint8_t>> WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (size_t seen = pages_.size(); pages_.size() < n && codes_.empty(); seen = pages_.size())
            if (!cond_.wait_for(lock, std::chrono::seconds(20), [&] { return pages_.size() > seen || !codes_.empty(); }))
                break;
        return pages_;
    }
    /* The statuses and messages the call-back got. */
    std::vector<int64_t> Codes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return codes_;
    }
    /* Bytes after the last page end, and calls that brought nothing. */
    size_t Extra() {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_.size();
    }
    size_t Empty() {
        std::lock_guard<std::mutex> lock(mutex_);
        return empty_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<std::vector<uint8_t>> pages_;
    std::vector<uint8_t> current_;
    size_t empty_ = 0;
    std::vector<int64_t> codes_;
    long answer_ = 0;
    std::function<void(bool, bool)> probe_;
};

/* A continuous job of the given sheets: reads until `pages` pages came, in
 * one read or (answer 3) one read a page, until the job ends; the caller's
 * blocks of blockSize bytes (0: the driver's). */
inline std::vector<std::vector<uint8_t>> ScanContinuously(Session& s, SCANPARAMETER_VER200 p, long answer, size_t pages,
                                                           std::function<void(bool, bool)> probe = nullptr,
                                                           long blockSize = 0) {
    p.CtrlMode = 4;  // continuous
    std::vector<std::vector<uint8_t>> got;
    EXPECT_EQ(OvrSetParameter(kApp, &s.handle, &p), 0);
    EXPECT_EQ(OvrStartJob(kApp, &s.handle), 0);
    ContinuousPages& c = ContinuousPages::Get();
    c.Reset(answer, std::move(probe));
    for (size_t read = 0; read < pages; ++read) {
        EXPECT_EQ(OvrStartScan(kApp, &s.handle, &ContinuousPages::Callback, blockSize), 0)
            << s.served.DriverLogText();
        const size_t wanted = answer == 0 ? pages : read + 1;
        got = c.WaitFor(wanted);
        /* A read that stopped bringing pages fails the case, and the cancel
         * ends it, where a plain stop would wait for it. */
        const bool stalled = got.size() < wanted && c.Codes().empty();
        if (stalled) ADD_FAILURE() << "no page came for 20 s after " << got.size() << " pages; the scan is cancelled";
        EXPECT_EQ(OvrStopScan(kApp, &s.handle, stalled ? 1 : 0), 0);
        if (answer == 0 || !s.item()->blAPJobWorking) break;
    }
    EXPECT_FALSE(s.item()->blAPJobWorking);
    EXPECT_EQ(OvrStopJob(kApp, &s.handle), 0);
    EXPECT_EQ(c.Extra(), 0u);  // nothing after the last sheet
    EXPECT_EQ(c.Empty(), 0u);
    EXPECT_TRUE(c.Codes().empty());
    return got;
}

/* Sheets of the given lengths (in 1/100 inch). */
inline std::vector<vexo_emu::gen2::FeederSheet> SheetsOf(const std::vector<unsigned>& lengths) {
    std::vector<vexo_emu::gen2::FeederSheet> sheets;
    for (unsigned l : lengths) sheets.push_back(Sheets(1, l)[0]);
    return sheets;
}


}  // namespace ovrdrv_test

#endif
