/* Scans run in the test's own process on the CRm140 model against the
 * emulated scanner (a transport that reports a MICR reader), so that the
 * page's MICR result can be followed and the threads, pipes and files of a
 * job can be counted before and after it. */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EmuIo.h"
#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "PageSource.h"
#include "RmModels.h"
#include "ScanJob.h"
#include "ScanRun.h"
#include "dbg.h"
#include "ovrapi_internal.h"

using namespace ovrlld_test;

namespace {

/* The emulated scanner with a MICR reader: the line of the sheet it scanned last. */
class MicrIo : public EmuIo {
public:
    explicit MicrIo(vexo_emu::Scanner& scanner) : EmuIo(scanner), scanner_(scanner) {}
    bool IsMicrReady() override { return true; }
    bool GetMicrData(T_MICR_DATA* record) override {
        const auto& sheets = scanner_.scannedSheets();
        record->RecordNo = uint32_t(sheets.size());
        record->FontType = 1;
        if (record->pData && !sheets.empty()) {
            const std::vector<uint8_t> line = vexo_emu::MicrRecord(sheets.back().micr);
            std::memcpy(record->pData, line.data(), line.size());
        }
        return true;
    }

private:
    vexo_emu::Scanner& scanner_;
};

size_t Entries(const char* folder) {
    size_t n = 0;
    if (DIR* d = opendir(folder)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

/* The driver started on a model object of the test's choice. */
template <class Model>
class InProcessFixture : public ::testing::Test {
protected:
    explicit InProcessFixture(Model* model) : scanner_(*vexo_emu::FindProfile("CRm140")), io_(scanner_), model_(model) {
        InitializeDriver();
        ovrlld::pIo = &io_;
        ovrlld::pScanner = model_.get();
        ovrlld::InternalInitializeScanner();
    }
    ~InProcessFixture() override {
        ovrlld::pIo = nullptr;
        ovrlld::pScanner = nullptr;
        TerminateDriver();
    }

    static SCANPARAMETER GrayPage() {
        SCANPARAMETER p = {};
        p.Width = 300;
        p.Length = 300;
        p.PixelNum = 300;
        p.LineNum = 300;
        p.ScanMode = 2;
        p.ScanMethod = 1;
        p.BitsPerPixel = 8;
        p.XRes = p.YRes = 300;
        p.EnableBatchScan = 1;
        return p;
    }

    /* The pages of a whole scan, read to their ends. */
    std::vector<std::vector<uint8_t>> ScanAll(SCANPARAMETER p, std::vector<std::string>* micr = nullptr) {
        if (!SetScanParameter(&p)) SetScanParameter(&p);  // the lamp warms up once
        StartScanJob();
        std::vector<std::vector<uint8_t>> pages;
        std::vector<uint8_t> buffer(40000);
        while (StartScan()) {
            std::vector<uint8_t> page;
            while (!GetEOPStatus()) {
                IO_STATUS io = {};
                io.pBuffer = buffer.data();
                io.dwRequestedBytes = uint32_t(buffer.size());
                const uint32_t ret = ReadScanEx(&io);
                page.insert(page.end(), buffer.begin(), buffer.begin() + io.dwEffectiveBytes);
                if (!ret) break;
            }
            StopScan();
            pages.push_back(page);
            if (micr) {
                uint8_t data[80] = {};
                T_MICR_DATA record = {};
                record.pData = data;
                GetMicrData(&record);
                micr->push_back(std::to_string(record.RecordNo) + ":" + std::string(data, data + 80));
            }
        }
        EndScanJob();
        return pages;
    }

    vexo_emu::Scanner scanner_;
    MicrIo io_;
    std::unique_ptr<Model> model_;
};

class InProcessScan : public InProcessFixture<ovrlld::CRm140> {
protected:
    InProcessScan() : InProcessFixture(new ovrlld::CRm140()) {}
};

/* A model that scans its background on its own (feature 14). */
class BackgroundScan : public InProcessFixture<FeatureScanner> {
protected:
    BackgroundScan() : InProcessFixture(new FeatureScanner({14})) {}
};

}  // namespace

TEST_F(InProcessScan, EachPageCarriesItsMicrLineAndTheJobLeavesNothingBehind) {
    std::vector<vexo_emu::SheetSpec> sheets(3);
    const char* lines[3] = {"A021000021A 123456789C 0101", "A011000015A 987654321C 0102", "A026009593A 555000111C 0103"};
    for (int i = 0; i < 3; ++i) sheets[i].micr = lines[i];
    scanner_.LoadFeeder(sheets);
    ovrlld::bEnableMicr = 1;
    /* A first thread lets the runtime start its own helpers before the count. */
    std::thread([] {}).join();
    const size_t threads = Entries("/proc/self/task"), files = Entries("/proc/self/fd");
    std::vector<std::string> micr;
    const auto pages = ScanAll(GrayPage(), &micr);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(micr.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> want = vexo_emu::MicrRecord(lines[i]);
        EXPECT_EQ(micr[i], std::to_string(i + 1) + ":" + std::string(want.begin(), want.end()));
        EXPECT_EQ(pages[i].size(), 300u * 300u);
    }
    EXPECT_EQ(Entries("/proc/self/task"), threads) << "every worker thread was joined";
    EXPECT_EQ(Entries("/proc/self/fd"), files) << "no pipe file is left open";
}

TEST_F(InProcessScan, TheLogGivesTheMicrLinesLengthButNotItsText) {
    DebugFolder debug(1);
    ovrshared::TerminateDbg();
    ovrshared::InitializeDbg();
    std::vector<vexo_emu::SheetSpec> sheets(1);
    sheets[0].micr = "A021000021A 123456789C 0101";
    scanner_.LoadFeeder(sheets);
    ovrlld::bEnableMicr = 1;
    std::vector<std::string> micr;
    ASSERT_EQ(ScanAll(GrayPage(), &micr).size(), 1u);
    ovrshared::TerminateDbg();
    const std::string log = vexo_test::ReadFile(debug.File("OvrDrv.txt"));
    EXPECT_NE(log.find("Dump micr data (80 bytes)"), std::string::npos);
    EXPECT_EQ(log.find("021000021"), std::string::npos) << "the cheque line stays out of the log";
}

TEST_F(InProcessScan, AFullSkewAngleQueueKeepsItsAngles) {
    /* The scanner gives a skew angle after each sheet (inquiry byte 157 bit
     * 3): the first free entry of the queue takes it, and a full queue keeps
     * the angles it holds. */
    reinterpret_cast<uint8_t*>(&ovrlld::InquiryData)[157] |= 0x08;
    scanner_.LoadFeeder(std::vector<vexo_emu::SheetSpec>(2));
    SCANPARAMETER p = GrayPage();
    if (!SetScanParameter(&p)) ASSERT_EQ(SetScanParameter(&p), 1u);
    StartScanJob();
    constexpr size_t kLast = ovrlld::kSkewAngleQueueSize - 1;
    for (size_t i = 0; i < kLast; ++i) ovrlld::bSkewAngle[i] = uint16_t(0x100 + i);
    std::vector<uint8_t> buffer(40000);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(StartScan(), 1u) << page;
        for (int reads = 0; reads < 100 && !GetEOPStatus(); ++reads) {
            IO_STATUS io = {};
            io.pBuffer = buffer.data();
            io.dwRequestedBytes = uint32_t(buffer.size());
            if (!ReadScanEx(&io)) break;
        }
        StopScan();
    }
    EndScanJob();
    for (size_t i = 0; i < kLast; ++i) EXPECT_EQ(ovrlld::bSkewAngle[i], 0x100 + i) << i;
    EXPECT_EQ(ovrlld::bSkewAngle[kLast], 0u) << "the first sheet's angle";
    unsigned asked = 0;
    for (const auto& e : scanner_.log()) asked += e.block[0] == vexo_emu::kRead && e.block[2] == 0xAD && e.block[5] == 4;
    EXPECT_EQ(asked, 2u) << "one angle per sheet";
}

TEST_F(InProcessScan, ARejectedParameterIsNotUsedByTheNextJob) {
    scanner_.LoadFeeder(std::vector<vexo_emu::SheetSpec>(1));
    SCANPARAMETER good = GrayPage();
    if (!SetScanParameter(&good)) ASSERT_EQ(SetScanParameter(&good), 1u);
    /* A parameter that divides by a zero resolution, and one of an unknown mode. */
    SCANPARAMETER zero = GrayPage(), unknown = GrayPage();
    zero.XRes = zero.YRes = 0;
    unknown.ScanMode = 5;
    for (SCANPARAMETER* bad : {&zero, &unknown}) {
        EXPECT_EQ(SetScanParameter(bad), 0u);
        EXPECT_EQ(ovrlld::dwStatus, 151u);
        EXPECT_EQ(ovrlld::dwStatusLong, 2005u);
        EXPECT_EQ(std::memcmp(&ovrlld::gSaveScanParameter, &good, sizeof good), 0);
    }
    StartScanJob();
    ASSERT_EQ(StartScan(), 1u);
    std::vector<uint8_t> buffer(300 * 300);
    IO_STATUS io = {};
    io.pBuffer = buffer.data();
    io.dwRequestedBytes = uint32_t(buffer.size());
    ReadScanEx(&io);
    EXPECT_EQ(io.dwEffectiveBytes, 300u * 300u);
    EXPECT_EQ(io.dwEffectiveLines, 300u);
    StopScan();
    EndScanJob();
}

TEST_F(InProcessScan, APipeFileThatCannotBeMadeFailsTheJobAsAFullDisk) {
    /* A cache limit of one byte puts every pipe of the job into a temporary
     * file; a file size limit below the pipes' sizes makes the files fail. */
    scanner_.LoadFeeder(std::vector<vexo_emu::SheetSpec>(2));
    BatchScanParameter batch = {};
    batch.dwMaximumCacheSize = 1;
    SetBatchScanParameter(&batch);
    SCANPARAMETER p = GrayPage();
    if (!SetScanParameter(&p)) ASSERT_EQ(SetScanParameter(&p), 1u);
    StartScanJob();
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old, limit;
    getrlimit(RLIMIT_FSIZE, &old);
    limit = {1024 * 1024, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const uint32_t started = StartScan();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(started, 0u);
    EXPECT_EQ(ovrlld::dwStatus, 186u);
    EXPECT_EQ(ovrlld::dwStatusLong, 186u);
    EndScanJob();
    /* With room on the disk the same job scans through its files. */
    const auto pages = ScanAll(p);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 300u * 300u);
    batch.dwMaximumCacheSize = 0;
    SetBatchScanParameter(&batch);
}

TEST_F(InProcessScan, StoppingTheDriverEndsARunningJob) {
    scanner_.LoadFeeder(std::vector<vexo_emu::SheetSpec>(3));
    scanner_.SetImageReadDelay(5);
    std::thread([] {}).join();
    const size_t threads = Entries("/proc/self/task");
    SCANPARAMETER p = GrayPage();
    if (!SetScanParameter(&p)) ASSERT_EQ(SetScanParameter(&p), 1u);
    StartScanJob();
    ASSERT_EQ(StartScan(), 1u);
    std::vector<uint8_t> buffer(20000);
    IO_STATUS io = {};
    io.pBuffer = buffer.data();
    io.dwRequestedBytes = uint32_t(buffer.size());
    ASSERT_EQ(ReadScanEx(&io), 1u);
    EXPECT_EQ(TerminateDriver(), 1u);
    EXPECT_FALSE(ovrlld::blAPJobWorking);
    EXPECT_EQ(Entries("/proc/self/task"), threads);
    InitializeDriver();  // for the fixture's own stop
}

TEST_F(InProcessScan, EndingTheJobEndsItWhenAMultifeedHoldsTheRearSide) {
    /* The model holds a multifeed of a sheet's front back for its rear side;
     * a caller error is pending, so the job's end does not start with a
     * cancel. The job must end all the same: the next job starts with the
     * next sheet, not with the held rear side. */
    std::vector<vexo_emu::SheetSpec> sheets(2);
    sheets[0].multiFeed = true;
    scanner_.LoadFeeder(sheets);
    model_->m_dwDuplexMultiFeedStyle = 1;
    SCANPARAMETER p = GrayPage();
    p.ScanMethod = 4;
    p.ExtScanParam = 0x0008;
    if (!SetScanParameter(&p)) ASSERT_EQ(SetScanParameter(&p), 1u);
    StartScanJob();
    ASSERT_EQ(StartScan(), 1u);
    std::vector<uint8_t> buffer(40000);
    for (int reads = 0; reads < 100 && !GetEOPStatus(); ++reads) {
        IO_STATUS io = {};
        io.pBuffer = buffer.data();
        io.dwRequestedBytes = uint32_t(buffer.size());
        if (!ReadScanEx(&io)) break;
    }
    EXPECT_EQ(ReadScanEx(nullptr), 0u);
    ASSERT_EQ(ovrlld::dwStatusLong, 2005u);
    EndScanJob();
    EXPECT_FALSE(ovrlld::blAPJobWorking);
    EXPECT_FALSE(ovrlld::blScanFromMemory);
    EXPECT_EQ(scanner_.sheetsLeft(), 1u);
    const auto pages = ScanAll(p);
    EXPECT_EQ(pages.size(), 2u) << "the front and the rear of the second sheet";
    EXPECT_EQ(scanner_.sheetsLeft(), 0u);
}

TEST_F(InProcessScan, ACancelOnTheRearSideAfterTheLastSheetEndsTheJob) {
    /* The page limit ends the job with the first sheet while the feeder still
     * holds paper, so the IO thread has ended when the rear side, read from
     * memory, is cancelled: its page end must not wait for another release
     * of the unit. */
    scanner_.LoadFeeder(std::vector<vexo_emu::SheetSpec>(2));
    SCANPARAMETER p = GrayPage();
    p.ScanMethod = 4;
    p.byTotalpages = 2;
    if (!SetScanParameter(&p)) ASSERT_EQ(SetScanParameter(&p), 1u);
    StartScanJob();
    ASSERT_EQ(StartScan(), 1u);
    std::vector<uint8_t> buffer(40000);
    IO_STATUS io = {};
    io.pBuffer = buffer.data();
    io.dwRequestedBytes = uint32_t(buffer.size());
    for (int reads = 0; reads < 100 && !GetEOPStatus(); ++reads)
        if (!ReadScanEx(&io)) break;
    ASSERT_EQ(StopScan(), 1u);
    ASSERT_TRUE(ovrlld::blScanFromMemory);
    ASSERT_FALSE(ovrlld::blThreadScanning);
    ASSERT_EQ(StartScan(), 1u);
    ASSERT_EQ(ReadScanEx(&io), 1u);
    DoCancel();
    EXPECT_EQ(StopScan(), 1u);
    EXPECT_FALSE(ovrlld::blAPJobWorking);
    EXPECT_EQ(scanner_.sheetsLeft(), 1u);
}

TEST_F(InProcessScan, ABackgroundRequestWhoseJobCannotStartLeavesNoJobBehind) {
    scanner_.LoadFeeder(std::vector<vexo_emu::SheetSpec>(1));
    SCANPARAMETER p = GrayPage();
    if (!SetScanParameter(&p)) ASSERT_EQ(SetScanParameter(&p), 1u);
    StartScanJob();
    /* A caller page larger than any pipe may hold: the job start fails
     * after it made its buffers. */
    ovrlld::gSaveScanParameter.HiWordLineNum = 0xFFFE;
    std::vector<uint8_t> raster(600, 0xEE);
    EXPECT_EQ(GetBackgroundRaster(raster.data(), uint32_t(raster.size())), 0u);
    EXPECT_EQ(ovrlld::dwStatus, 127u);
    EXPECT_EQ(ovrlld::dwStatusLong, 2006u);
    EXPECT_FALSE(ovrlld::blAPJobWorking);
    EXPECT_EQ(ovrlld::pAllocBuffer, nullptr) << "what the failed start built is freed";
    EXPECT_EQ(raster, std::vector<uint8_t>(600, 0xEE));
    ovrlld::gSaveScanParameter = p;
    const auto pages = ScanAll(p);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), 300u * 300u);
}

TEST_F(BackgroundScan, TheBackgroundIsScannedOnceForTheSameWindow) {
    scanner_.LoadFeeder(std::vector<vexo_emu::SheetSpec>(2));
    SCANPARAMETER p = GrayPage();
    p.byBackgroundLines = 2;
    p.EnableBatchScan = 0;
    if (!SetScanParameter(&p)) ASSERT_EQ(SetScanParameter(&p), 1u);
    std::vector<uint8_t> raster(700, 0xEE);
    for (int job = 0; job < 2; ++job) {
        StartScanJob();
        ASSERT_EQ(GetBackgroundRaster(raster.data(), uint32_t(raster.size())), 1u) << job;
        /* Two lines of the caller's 300 pixels. */
        for (size_t i = 0; i < raster.size(); ++i)
            ASSERT_EQ(raster[i], i < 600 ? vexo_emu::kBackgroundGray[0] : 0xEE) << job << " " << i;
        ASSERT_EQ(StartScan(), 1u);
        EndScanJob();
    }
    /* One background window (the scan of the background alone) and one scan for it. */
    unsigned backgroundWindows = 0;
    for (const auto& e : scanner_.log())
        backgroundWindows += e.block[0] == vexo_emu::kSetWindow && e.dataOut.size() > 71 && (e.dataOut[8 + 63] & 0x40);
    EXPECT_EQ(backgroundWindows, 1u);
}
