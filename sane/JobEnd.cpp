/* The end of a job, cancel, and the counter log files in the home folder. */
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "Binding.h"
#include "EntryPoints.h"
#include "Internal.h"
#include "Paths.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

std::atomic<int> g_cancelRequest{0};

namespace {

std::mutex* LogMutex() {
    static std::mutex m;
    return &m;
}

void StopThread(WorkerThread* t, const char* name, sem_t* wake, bool semOk) {
    if (!t->running) return;
    DBG(3, "wait for %s stop\n", name);
    for (;;) {
        int done;
        {
            ScopedLock lock(&g_ScanThreadMutex);
            done = t->done;
        }
        if (done) break;
        g_bCancelScan = 1;
        if (semOk) sem_post(wake);
        usleep(20000);
    }
    pthread_join(t->thread, nullptr);
    t->running = false;
    DBG(3, "wait for %s stop - done\n", name);
}

/* The log line of a counter file that cannot be opened. */
const char* OpenFailureText(const char* file) {
    static const struct { const char *file, *text; } kTexts[] = {
        {"MultiFeed_vexo_adv.log", "!pMultiFeedLogFile"},
        {"Additional_Scan_Result.log", "!pAdditionScanResultFile"},
        {"PatchCode_vexo_adv.log", "!pPatchCodeLogFile"},
        {"BlankPage_vexo_adv.log", "!pBlankPageLogFile"}};
    for (const auto& t : kTexts)
        if (strcmp(file, t.file) == 0) return t.text;
    return file;
}

}  // namespace

void AppendLog(const char* file, const char* format, ...) {
    std::string path = HomeFile(file);
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(*LogMutex());
    FILE* f = fopen(path.c_str(), "a");
    if (!f) {
        DBG(2, "%s\n", OpenFailureText(file));
        return;
    }
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fflush(f);
    fclose(f);
}

void TruncateLog(const char* file) {
    std::string path = HomeFile(file);
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(*LogMutex());
    FILE* f = fopen(path.c_str(), "w");
    if (f) fclose(f);
}

void WriteMultiFeedLines(Orvane_Scanner* s) {
    unsigned page = s->scan_page_in_thread + 1;
    if (s->source_mode == Ovr_ADF_DUPLEX) page = (unsigned)std::ceil(page * 0.5);
    AppendLog("MultiFeed_vexo_adv.log", "Multi-Feed Page Number: %d\n", page);
    AppendLog("Additional_Scan_Result.log", "%s : %d\n", "MultiFeedPageNumber", page);
}

int DoEndJob(Orvane_Scanner* s, bool cancel) {
    int ret = 0;
    if (g_GetScanDataThread.running) {
        g_bCancelScan = 1; /* also wakes a call-back waiting for the reader */
        /* A legacy page still being read is cancelled in the driver, so that its read returns. */
        if (cancel && !g_bNewOvraApi && g_DoCancel) g_DoCancel();
        /* A page start the reader runs in the driver interface library (the
         * job's set-up on the first page) is woken likewise. */
        if (cancel && g_bNewOvraApi) CancelPageStart();
    }
    StopThread(&g_GetScanDataThread, "GetScanDataThread", &g_Sem_WaitForUnusedBuffer, g_semsCreated);
    StopThread(&g_DoRawJpegDecodeThread, "DoRawJpegDecodeThread", &g_Sem_WaitForDecodeJob, g_semsCreated);
    if (s->start_scan) {
        if (g_bNewOvraApi) {
            if (g_OvrStopScan) {
                /* A page the front end has not read to its end, or one a cancel interrupts. */
                long control = s->window_remain_size != 0 || cancel ? 1 : 0;
                if (control) DBG(3, "Cancel\n");
                DBG(3, "OvrStopScan = %ld\n", g_OvrStopScan(kAppId, &g_HDevice, control));
            }
        } else {
            if ((s->window_remain_size != 0 || cancel) && g_DoCancel) g_DoCancel();
            if (g_StopScan) ret = g_StopScan();
        }
    }
    s->start_scan = 0;
    if (s->start_scan_job) {
        if (g_bNewOvraApi) {
            if (s->source_mode != Ovr_NORMAL && g_OvrSensorStatus) {
                int64_t sensor = 0;
                uint8_t byte = 0;
                long r = g_OvrSensorStatus(kAppId, &g_HDevice, &sensor, &byte, 0);
                DBG(3, "feeder at job end: %ld, paper %u\n", r, byte);
            }
            if (g_OvrStopJob) DBG(3, "OvrStopJob = %ld\n", g_OvrStopJob(kAppId, &g_HDevice));
        } else {
            if (s->source_mode != Ovr_NORMAL && g_GetADFStatus) {
                uint8_t byte = 0;
                DBG(3, "GetADFStatus = %d, status %u\n", g_GetADFStatus(&byte), byte);
            }
            if (g_EndScanJob) ret = g_EndScanJob();
        }
        if (s->dwMultiFeedCount) {
            AppendLog("MultiFeed_vexo_adv.log", "Multi-Feed Count: %d\n", s->dwMultiFeedCount);
            AppendLog("Additional_Scan_Result.log", "%s : %d\n", "MultiFeedTotalCount", s->dwMultiFeedCount);
        }
        if (s->dwPatchCodeCount) {
            AppendLog("PatchCode_vexo_adv.log", "Patch code Count: %d\n", s->dwPatchCodeCount);
            AppendLog("Additional_Scan_Result.log", "%s : %d\n", "PatchCodeTotalCount", s->dwPatchCodeCount);
        }
        if (s->dwBlankPageCount) {
            AppendLog("BlankPage_vexo_adv.log", "BlankPageCount: %d\n", s->dwBlankPageCount);
            AppendLog("Additional_Scan_Result.log", "%s : %d\n", "BlankPageTotalCount", s->dwBlankPageCount);
        }
        AppendLog("BlankPage_vexo_adv.log", "JobScanPages: %d\n", s->job_scan_page);
        AppendLog("Additional_Scan_Result.log", "%s : %d\n", "JobScanPages", s->job_scan_page);
        DBG(2, "Total scan pages = %d\n", s->job_scan_page);
    }
    s->start_scan_job = 0;
    g_GetScanDataThread.done = g_DoRawJpegDecodeThread.done = 0;
    g_GetScanDataThread.result = g_DoRawJpegDecodeThread.result = SANE_STATUS_NO_DOCS;
    for (auto& b : g_ScanTransferBuffer) b.isUsing = b.isTransferDone = b.isNeedJpegDecode = 0;
    FreePages(s);
    /* Options set between the job's pages take effect now. */
    CommitPendingOptions(s);
    DBG(3, "<=DoEndJob(), ret = %d\n", ret);
    return ret;
}

/* sane_cancel only raises the request: a front end may call it from a
 * signal handler, where nothing but atomics and semaphore posts is safe. The
 * waits of the call that runs wake up and end the job; otherwise the next
 * call does (FinishPendingCancel). */
void CancelScan(SANE_Handle h) {
    if (!h) return;
    g_cancelRequest = 1;
    g_bCancelScan = 1;
    if (g_semsCreated) {
        sem_post(&g_Sem_WaitForTransferDone);
        sem_post(&g_Sem_WaitForUnusedBuffer);
        sem_post(&g_Sem_WaitForDecodeJob);
    }
    WakeJobCommands();
}

bool CancelRequested() { return g_cancelRequest != 0; }

void FinishPendingCancel(Orvane_Scanner* s) {
    if (!s || !g_cancelRequest.exchange(0)) return;
    DBG(2, "=>sane_cancel()\n");
    const bool job = s->start_scan_job;
    s->scanning = 0;
    s->bPageOpen = 0;
    DoEndJob(s, true);
    SANE_Status st;
    ReadScannerNVRAM(s, &st);
    if (g_bNewOvraApi) {
        s->val[OPT_PADSCAN_COUNT].w = (SANE_Word)s->newNvmdata200.Data.PadScanCount;
        s->val[OPT_ROLLER_COUNT].w = (SANE_Word)s->newNvmdata200.Data.RollerCount;
        s->val[OPT_REVERSE_ROLLER_COUNT].w = (SANE_Word)s->newNvmdata200.ReverseRollerCount;
        s->val[OPT_PICKUP_ROLLER_COUNT].w = (SANE_Word)s->newNvmdata200.PickupRollerCount;
    } else {
        s->val[OPT_PADSCAN_COUNT].w = (SANE_Word)s->nvmdata.PadScanCount;
        s->val[OPT_ROLLER_COUNT].w = (SANE_Word)s->nvmdata.RollerCount;
    }
    s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS].w = 0;
    DBG(2, "<=sane_cancel(), %s\n", job ? "the job is ended" : "no job was running");
}

}  // namespace ovrsane
