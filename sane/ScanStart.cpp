/* sane_start: the job's start, and one output image per call: the next page,
 * a further document of a multi-crop page, the next output format of a
 * multi-stream page, or the second half of a split page. */
#include <omp.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Binding.h"
#include "EntryPoints.h"
#include "Internal.h"
#include "OvrJFIFWriter.h"
#include "OvraImageProc/ImvaCalls.h"
#include "PageImage.h"
#include "PageTraffic.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

/* The start's result: a SANE status, or kAskMultiFeed for a multi-feed in
 * "Ask" mode, which the front end receives as it stands (it is no SANE status). */
typedef int StartStatus;
constexpr StartStatus kAskMultiFeed = -3101;

unsigned char g_jobGamma[4][256];

/* The image library's teams for one output image on the front end's thread.
 * The reader thread reads the next page meanwhile; a team on every processor
 * the process may use would leave its idle workers spinning on the
 * processor the reader needs, and the page then waits, region after region,
 * for the worker the reader displaced. The team leaves that processor free
 * and the front end's own setting comes back after the image. */
class PageTeam {
public:
    PageTeam() : saved_(omp_get_max_threads()) {
        const int procs = omp_get_num_procs();
        if (procs > 1 && saved_ >= procs) omp_set_num_threads(procs - 1);
    }
    ~PageTeam() { omp_set_num_threads(saved_); }
    PageTeam(const PageTeam&) = delete;
    PageTeam& operator=(const PageTeam&) = delete;

private:
    const int saved_;
};

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

/* The quantisation tables of the legacy driver's JPEG pages (quality 50),
 * sent to the scanner and read back; the pages are wrapped with them. */
bool SendJpegTables(Orvane_Scanner* s) {
    memset(s->lumaTable, 0, sizeof s->lumaTable);
    memset(s->chromaTable, 0, sizeof s->chromaTable);
    const int mode = s->scanParam.ScanMode;
    ovrshared::OvrJFIFGetQuantTbQuality(50, mode == 8 ? 1 : 0, mode == 8 ? 3 : mode == 11 ? 1 : 0, s->lumaTable,
                                     s->chromaTable);
    if (!g_GeneralOperation) return true;
    return g_GeneralOperation(2, 0x4001, 6, 64, s->lumaTable) && g_GeneralOperation(2, 0x4002, 6, 64, s->chromaTable) &&
           g_GeneralOperation(1, 0x4001, 6, 64, s->lumaTable) && g_GeneralOperation(1, 0x4002, 6, 64, s->chromaTable);
}

SANE_Status StartJob(Orvane_Scanner* s) {
    if (!s->pages && !(s->pages = new (std::nothrow) PageSet)) return SANE_STATUS_NO_MEM;
    SANE_Status st = GetParameters(s, &s->params);
    if (st != SANE_STATUS_GOOD) return st;
    const int scanMode = GetAllJobSettings(s);
    if (g_bNewOvraApi) {
        if (!BuildNewScanParameter(s, &s->newScanParam, scanMode, &st)) return st;
    } else {
        if (!BuildScanParameter(s, &s->scanParam, scanMode, &st)) return st;
    }
    const int brightness = (int)(SANE_UNFIX(s->val[OPT_BRIGHTNESS].w) * 127 / 100);
    const int contrast = (int)(SANE_UNFIX(s->val[OPT_CONTRAST].w) * 127 / 100);
    const int useDefault = (!g_bAPSetGamma && !g_bAPSetRGBGamma) || s->c_mode == Ovr_THRESHOLDED;
    unsigned char table[4][256];
    BuildAPIGammaTable(table[0], useDefault, s->gamma_table[0], s->gamma_table[0], brightness, contrast);
    for (int i = 1; i < 4; ++i)
        BuildAPIGammaTable(table[i], useDefault, s->gamma_table[0], s->gamma_table[i], brightness, contrast);
    memcpy(s->GammaTable_bak, table, sizeof(table));
    g_bSetGamma10 = 1;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 256; ++i) g_jobGamma[t][i] = (unsigned char)i;
    /* A cancel that came meanwhile ends the job before it starts. */
    if (CancelRequested()) return SANE_STATUS_CANCELLED;
    if (g_bNewOvraApi) {
        if (g_OvrStartJob) {
            long r = g_OvrStartJob(kAppId, &g_HDevice);
            if (r != 0) return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrStartJob");
        }
    } else {
        if (g_bScannerSupportJpegScan && !SendJpegTables(s))
            return GetSaneStatus(ERR_TYPE_API, nullptr, "GeneralOperation (JPEG tables)");
        if (g_StartScanJob && !g_StartScanJob()) return GetSaneStatus(ERR_TYPE_API, nullptr, "StartScanJob");
    }
    s->page = 0;
    s->start_scan_job = 1;
    s->first_page_scan = 1;
    s->dwMultiFeedCount = s->dwPatchCodeCount = s->dwBlankPageCount = 0;
    s->bColorMatchTold = 0;
    s->job_scan_page = 0;
    s->bFrontScan = s->source_mode == Ovr_ADF_REAR ? 0 : 1;
    s->bRemainOutputMode = 0;
    s->dwOriginBytesPerLine = s->dwRemainBytesInALine = 0;
    s->bIsSplitImage_FirstPart = 1;
    return SANE_STATUS_GOOD;
}

/* The finished buffer with the smallest page id, or null. */
ScanTransferBuffer* FindFinished() {
    ScanTransferBuffer* best = nullptr;
    for (int i = 0; i < g_bMaxNumScanTransferBuffer; ++i) {
        ScanTransferBuffer* b = &g_ScanTransferBuffer[i];
        if (!b->isUsing || b->isNeedJpegDecode || !b->isTransferDone) continue;
        if (!best || b->id < best->id) best = b;
    }
    return best;
}

void GiveBack(ScanTransferBuffer* b) {
    ScopedLock lock(&g_ScanThreadMutex);
    b->isUsing = 0;
    b->isTransferDone = 0;
    sem_post(&g_Sem_WaitForUnusedBuffer);
}

/* Waits for the next finished buffer; a status when the feed ended or a thread failed. */
StartStatus WaitFinished(Orvane_Scanner* s, ScanTransferBuffer** out) {
    for (;;) {
        int readerDone, readerResult, decoderDone = 1, decoderResult = SANE_STATUS_NO_DOCS;
        {
            ScopedLock lock(&g_ScanThreadMutex);
            if ((*out = FindFinished())) {
                /* The reader may read the next page now. */
                ++g_dwPagesTaken;
                sem_post(&g_Sem_WaitForUnusedBuffer);
                return SANE_STATUS_GOOD;
            }
            readerDone = g_GetScanDataThread.done;
            readerResult = g_GetScanDataThread.result;
            if (g_DoRawJpegDecodeThread.running) {
                decoderDone = g_DoRawJpegDecodeThread.done;
                decoderResult = g_DoRawJpegDecodeThread.result;
            }
        }
        /* One thread failed while the other runs: the other is told to stop. */
        if (decoderDone && decoderResult != SANE_STATUS_NO_DOCS && !readerDone) {
            g_bCancelScan = 1;
            sem_post(&g_Sem_WaitForUnusedBuffer);
            return decoderResult;
        }
        if (readerDone && readerResult != SANE_STATUS_NO_DOCS && !decoderDone) {
            g_bCancelScan = 1;
            sem_post(&g_Sem_WaitForDecodeJob);
            return readerResult;
        }
        if (readerDone && decoderDone) return decoderResult != SANE_STATUS_NO_DOCS ? decoderResult : readerResult;
        if (CancelRequested()) return SANE_STATUS_CANCELLED;
        if (g_bNewOvraApi && s->adv_setting.StopScanMultifeedMode == 1 && readerResult == kAskMultiFeed &&
            !readerDone) {
            DBG(2, "It is multifeed now, return status first.\n");
            ScopedLock lock(&g_ScanThreadMutex);
            if (g_GetScanDataThread.result == kAskMultiFeed) g_GetScanDataThread.result = SANE_STATUS_GOOD;
            return kAskMultiFeed;
        }
        sem_wait(&g_Sem_WaitForTransferDone);
    }
}

/* The page of a finished transfer buffer: its block moves to the page, and
 * the buffer takes the spare block for the reader's next page. The reader's
 * clear of the block counts to the output image. */
SANE_Status TakeBuffer(ScanTransferBuffer* b, PageImage* page) {
    CountPageClear(b->dwCleared);
    uint8_t* next = TakeTransferBlock(b->dwBufferSize);
    if (!next) {
        GiveBack(b);
        return SANE_STATUS_NO_MEM;
    }
    *page = PageImage(b->pBuffer, b->dwBufferSize, PageImage::Owner::Transfer, b->imageInfo);
    b->pBuffer = b->pData = next; /* the reader meets it after GiveBack's lock */
    GiveBack(b);
    return SANE_STATUS_GOOD;
}

void SideOfPage(Orvane_Scanner* s, bool merged) {
    if (s->page == 0) return;
    switch (s->source_mode) {
    case Ovr_NORMAL: case Ovr_TRANSPARENT: case Ovr_ADF: s->bFrontScan = 1; break;
    case Ovr_ADF_REAR: s->bFrontScan = 0; break;
    case Ovr_ADF_DUPLEX: s->bFrontScan = merged ? 1 : !s->bFrontScan; break;
    default: break;
    }
}

/* The sheet's two sides merged into one page; without the merge the front
 * side goes on alone. */
StartStatus MergeSides(Orvane_Scanner* s, PageImage* page) {
    ScanTransferBuffer* front = nullptr;
    StartStatus st = WaitFinished(s, &front);
    if (st != SANE_STATUS_GOOD) return st;
    {
        ScopedLock lock(&g_ScanThreadMutex);
        front->isTransferDone = 0; /* out of the search while its rear side is awaited */
    }
    ScanTransferBuffer* rear = nullptr;
    if ((st = WaitFinished(s, &rear)) != SANE_STATUS_GOOD) {
        GiveBack(front);
        return st;
    }
    {
        ScopedLock lock(&g_ScanThreadMutex);
        rear->isTransferDone = 0;
    }
    NIDATA ni;
    InitialNiData(s, &ni, front->imageInfo);
    uint8_t rot, ao;
    OrientationArgs(s, &rot, &ao);
    uint8_t* out = nullptr;
    long detail = 0;
    const long r = Imva_Merge2Side(front->pBuffer, rear->pBuffer, &out, &ni, s->adv_setting.MergeTwoSidesMode, rot,
                                   ao, CropAdjustment(s, front->imageInfo.Resolution), s->val[OPT_BAD_PIXEL_REMOVAL].w,
                                   &detail);
    st = TakeBuffer(front, page);
    CountPageClear(rear->dwCleared);
    GiveBack(rear);
    if (r != 0 || !out) {
        DBG(2, "Imva_Merge2Side = %ld, detail %ld: the front side goes on alone\n", r, detail);
        if (out) Imva_FreeMemory(out);
        return st;
    }
    if (st != SANE_STATUS_GOOD) {
        Imva_FreeMemory(out);
        return st;
    }
    return TakeLibraryResult(out, ni, page);
}

void FlatbedMultiCrop(Orvane_Scanner* s, PageImage* page) {
    NIDATA ni;
    InitialNiData(s, &ni, page->info);
    uint8_t rot, ao;
    OrientationArgs(s, &rot, &ao);
    uint8_t* out = nullptr;
    long detail = 0;
    long r = Imva_DeskewCrop(page->Data(), &out, &ni, rot, ao, CropAdjustment(s, page->info.Resolution),
                             s->val[OPT_BAD_PIXEL_REMOVAL].w, 1, s->adv_setting.BgSetting, &detail);
    if (r != 0 || !out) return;
    const Image_Info scanned = page->info;
    if (TakeLibraryResult(out, ni, page) != SANE_STATUS_GOOD) return;
    if (detail <= 0) return;
    auto& m = s->imva_multi_image_info;
    m.dwCount = m.dwRemainCount = (uint32_t)detail;
    m.pImageList = static_cast<uint8_t**>(calloc(m.dwCount, sizeof(uint8_t*)));
    m.pImageInfoList = static_cast<Image_Info**>(calloc(m.dwCount, sizeof(Image_Info*)));
    if (!m.pImageList || !m.pImageInfoList) {
        FreeFurtherDocuments(s);
        return;
    }
    for (uint32_t i = 0; i < m.dwCount; ++i) {
        Image_Info* ii = static_cast<Image_Info*>(calloc(1, sizeof(Image_Info)));
        if (!ii) continue;
        *ii = scanned;
        NIDATA n2;
        InitialNiData(s, &n2, scanned);
        uint8_t* doc = nullptr;
        long d = 0;
        if (Imva_GetMultipleImage(&doc, &n2, &d) == 0 && doc) {
            UpdateImageInfo(n2, ii);
            m.pImageList[i] = doc;
            m.pImageInfoList[i] = ii;
        } else {
            free(ii);
        }
    }
}

/* Blank-page test; true when the page is blank. */
bool BlankPage(Orvane_Scanner* s, PageImage* page) {
    if (s->val[OPT_AUTO_CROP_DESKEW].w && g_SWImageProcess_Crop && !s->adv_setting.MergeTwoSides &&
        !s->adv_setting.FlatbedMultiCrop && !s->val[OPT_LONG_PAPER_SCAN].w) {
        NIDATA ni;
        InitialNiData(s, &ni, page->info);
        uint8_t rot, ao;
        OrientationArgs(s, &rot, &ao);
        uint8_t* out = nullptr;
        long detail = 0;
        if (Imva_DeskewCrop(page->Data(), &out, &ni, rot, ao, CropAdjustment(s, page->info.Resolution),
                            s->val[OPT_BAD_PIXEL_REMOVAL].w, 0, s->adv_setting.BgSetting, &detail) == 0 && out)
            TakeLibraryResult(out, ni, page);
    }
    NIDATA ni;
    InitialNiData(s, &ni, page->info);
    long detail = 0;
    const long r = Imva_BlankPageDetection(page->Data(), &ni, s->adv_setting.BlankPageRemovalMode,
                                           s->adv_setting.BlankPageThreshold, s->adv_setting.BlankPageImageSize,
                                           &detail);
    DBG(3, "Imva_BlankPageDetection(mode %d, threshold %d, image size %u) = %ld, detail %ld\n",
        s->adv_setting.BlankPageRemovalMode, s->adv_setting.BlankPageThreshold, s->adv_setting.BlankPageImageSize, r,
        detail);
    if (detail != -1003) return false;
    AppendLog("BlankPage_vexo_adv.log", "Blank Page Number: [ %d ]\n", s->page + 1);
    AppendLog("Additional_Scan_Result.log", "%s : %d\n", "BlankPagePageNumber", s->page + 1);
    ++s->dwBlankPageCount;
    return true;
}

StartStatus TakeNewPage(Orvane_Scanner* s, PageImage* page) {
    for (;;) {
        SANE_Status st;
        StartStatus wait;
        void* param = g_bNewOvraApi ? (void*)&s->newScanParam : (void*)&s->scanParam;
        const auto parameters = [&] {
            SANE_Status r = SANE_STATUS_GOOD;
            if (!SetParameterAndAllocBuffer(s, param, g_jobGamma, &r) && r == SANE_STATUS_GOOD) r = SANE_STATUS_IO_ERROR;
            return r;
        };
        /* The first page's records go to the scanner; a later page's stay here. */
        if ((st = FirstPageScan(s) ? RunJobCommands(parameters) : parameters()) != SANE_STATUS_GOOD) return st;
        if ((st = StartReaderThread(s)) != SANE_STATUS_GOOD) return st;
        if (LegacyJpegDecode(s) && (st = StartDecodeThread()) != SANE_STATUS_GOOD) return st;
        bool merged = false;
        if (s->adv_setting.MergeTwoSides) {
            if ((wait = MergeSides(s, page)) != SANE_STATUS_GOOD) return wait;
            merged = true;
        } else {
            ScanTransferBuffer* b = nullptr;
            if ((wait = WaitFinished(s, &b)) != SANE_STATUS_GOOD) return wait;
            if ((st = TakeBuffer(b, page)) != SANE_STATUS_GOOD) return st;
        }
        SideOfPage(s, merged);
        if (s->adv_setting.FlatbedMultiCrop && !s->val[OPT_LONG_PAPER_SCAN].w && s->val[OPT_AUTO_CROP_DESKEW].w &&
            g_SWImageProcess_Crop && !s->adv_setting.MergeTwoSides)
            FlatbedMultiCrop(s, page);
        if (s->adv_setting.BlankPageRemoval && BlankPage(s, page)) continue;
        return SANE_STATUS_GOOD;
    }
}

/* The next further document of a multi-crop page; false when none is left. */
bool NextDocument(Orvane_Scanner* s, PageImage* page) {
    auto& m = s->imva_multi_image_info;
    bool taken = false;
    for (uint32_t i = 0; i < m.dwCount && m.dwRemainCount && !taken; ++i) {
        if (!m.pImageList[i] && !m.pImageInfoList[i]) continue;
        if (m.pImageList[i] && m.pImageInfoList[i]) {
            const Image_Info& ii = *m.pImageInfoList[i];
            const uint64_t size = (uint64_t)ii.Height * ii.BytesPerLine;
            if (size <= 0x7FFFFFFF) {
                *page = PageImage(m.pImageList[i], (size_t)size, PageImage::Owner::Library, ii);
                m.pImageList[i] = nullptr;
                taken = true;
            }
        }
        Imva_FreeMemory(m.pImageList[i]);
        free(m.pImageInfoList[i]);
        m.pImageList[i] = nullptr;
        m.pImageInfoList[i] = nullptr;
        --m.dwRemainCount;
    }
    /* Entries the library could not deliver count down too, so the next page follows. */
    bool any = false;
    for (uint32_t i = 0; i < m.dwCount; ++i) any = any || m.pImageList[i] || m.pImageInfoList[i];
    if (!any) m.dwRemainCount = 0;
    if (m.dwRemainCount == 0) FreeFurtherDocuments(s);
    return taken;
}

void InitRemainOutput(Orvane_Scanner* s) {
    const unsigned char m = s->adv_setting.MultistreamInternal;
    unsigned char r = 0;
    if (s->bFrontScan) {
        if (m & 0x01) r |= 1;
        if (m & 0x04) r |= 2;
        if (m & 0x10) r |= 4;
    } else {
        if (m & 0x02) r |= 1;
        if (m & 0x08) r |= 2;
        if (m & 0x20) r |= 4;
    }
    s->bRemainOutputMode = r;
}

/* The next page, a further document of a multi-crop page or a new page of
 * the feed, corrected; it is kept for the side's output formats. */
StartStatus NextPage(Orvane_Scanner* s) {
    PageImage page;
    if (!s->imva_multi_image_info.dwRemainCount || !NextDocument(s, &page)) {
        const StartStatus taken = TakeNewPage(s, &page);
        if (taken != SANE_STATUS_GOOD) return taken;
    }
    /* A page larger than its block is refused, not read. */
    if (page.Size() > page.Capacity()) {
        DBG(1, "a page of %u lines of %u bytes does not fit its buffer of %zu bytes\n", page.info.Height,
            page.info.BytesPerLine, page.Capacity());
        return SANE_STATUS_IO_ERROR;
    }
    InitRemainOutput(s);
    SANE_Status st = ProcessPage(s, &page);
    if (st != SANE_STATUS_GOOD) return st;
    s->pages->kept = std::move(page);
    return SANE_STATUS_GOOD;
}

StartStatus OneImage(Orvane_Scanner* s) {
    ResetPageTraffic();
    PageSet& pages = *s->pages;
    if (s->adv_setting.SplitImage && !s->bIsSplitImage_FirstPart) {
        const Image_Info& info = s->splitImageInfo;
        s->window_remain_size = info.Height * info.BytesPerLine;
        pages.readAt = pages.out.Data();
        s->pSplitImageHead = s->adv_setting.SplitImage == 1
                                 ? pages.out.Data() + (size_t)info.Height * s->dwOriginBytesPerLine
                                 : pages.out.Data();
        s->dwRemainBytesInALine = 0;
        return SANE_STATUS_GOOD;
    }
    /* The image handed out before is read: its block goes back. */
    pages.out = PageImage();
    pages.readAt = nullptr;
    if (!s->bRemainOutputMode) {
        const StartStatus next = NextPage(s);
        if (next != SANE_STATUS_GOOD) return next;
    }
    /* Each output format starts from the kept page: a copy of it while
     * another format of the side follows, else the page itself. */
    const unsigned char remain = s->bRemainOutputMode;
    PageImage page = (remain & (remain - 1)) ? pages.kept.Copy() : std::move(pages.kept);
    if (page.Empty()) return SANE_STATUS_NO_MEM;
    SANE_Status st = ProcessOutput(s, &page);
    if (st == SANE_STATUS_GOOD) st = ConvertAndPublish(s, &page);
    if (st != SANE_STATUS_GOOD) return st;
    if (!s->bRemainOutputMode) pages.kept = PageImage();
    pages.out = std::move(page);
    pages.readAt = pages.out.Data();
    ++s->job_scan_page;
    return SANE_STATUS_GOOD;
}

}  // namespace

SANE_Status StartScan(SANE_Handle h) {
    Orvane_Scanner* s = static_cast<Orvane_Scanner*>(h);
    if (!s) return SANE_STATUS_INVAL;
    const double t0 = NowMs();
    DBG(2, "==============================>sane_start()\n");
    /* A cancel between two calls has ended the job it came in (the front
     * end's way to end a job after its last page): the handle is idle and
     * this start begins a new job. */
    FinishPendingCancel(s);
    /* The page handed out stays the front end's until it is read to its end
     * or the job is cancelled: the next one would take its buffer. */
    if (s->scanning && s->window_remain_size != 0) {
        DBG(1, "sane_start: the page handed out is not read to its end\n");
        return SANE_STATUS_DEVICE_BUSY;
    }
    StartStatus one = SANE_STATUS_GOOD;
    if (!s->start_scan_job) one = RunJobCommands([s] { return StartJob(s); });
    if (one == SANE_STATUS_GOOD && !CancelRequested()) {
        const PageTeam team;
        one = OneImage(s);
    }
    if (CancelRequested()) {
        /* The cancel came during this call: the job ends here, whatever the call found. */
        FinishPendingCancel(s);
        DBG(2, "<==============================sane_start(), status = SANE_STATUS_CANCELLED\n");
        return SANE_STATUS_CANCELLED;
    }
    if (one == kAskMultiFeed) {
        /* The job goes on once the user answers through option 20. */
        DBG(2, "<==============================sane_start(), status = -3101\n");
        return static_cast<SANE_Status>(kAskMultiFeed);
    }
    const SANE_Status st = static_cast<SANE_Status>(one);
    if (st != SANE_STATUS_GOOD) {
        s->scanning = 0;
        s->bPageOpen = 0;
        DoEndJob(s);
    } else {
        s->scanning = 1;
        s->bPageOpen = 1;
    }
    DBG(2, "<==============================sane_start(), status = %s, used time:%fms\n", get_error_string(st),
        NowMs() - t0);
    return st;
}

}  // namespace ovrsane
