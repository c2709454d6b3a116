/* The reader thread: it reads pages from the driver into the transfer
 * buffers ahead of the front end's start calls. With the driver interface
 * library the page arrives through the image call-back; with the legacy
 * driver the reader pulls it through the driver's read functions. */
#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Binding.h"
#include "Internal.h"
#include "LongPaperCrop.h"
#include "OvrJFIFWriter.h"
#include "OvraImageProc/ImvaCalls.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

ScanTransferBuffer g_ScanTransferBuffer[4];
unsigned char g_bMaxNumScanTransferBuffer = 4;
uint32_t g_dwScanTransferBufferID = 1;
uint32_t g_dwPagesTaken = 0;
pthread_mutex_t g_ScanThreadMutex = PTHREAD_MUTEX_INITIALIZER;
sem_t g_Sem_WaitForTransferDone, g_Sem_WaitForUnusedBuffer;
std::atomic<bool> g_semsCreated{false};
WorkerThread g_GetScanDataThread;
std::atomic<int> g_bCancelScan{0};
std::atomic<int> g_askSelection{0};
pthread_mutex_t g_Mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_CondVar = PTHREAD_COND_INITIALIZER;

namespace {

constexpr long kEndOfPage = -2022, kEndOfFile = -2038, kMultiFeed = -3101;
/* Sides the reader has read in the job, delivered or not (for the log). */
thread_local uint32_t t_sidesRead = 0;

/* A page whose blocks stop coming for this long is given up: the device is gone. */
constexpr int kBlockTimeoutSeconds = 60;


bool IsEnd(long st) { return st == kEndOfPage || st == kEndOfFile; }

void DeadlineIn(timespec* ts, long ms) {
    clock_gettime(CLOCK_MONOTONIC, ts);
    ts->tv_sec += ms / 1000;
    ts->tv_nsec += (ms % 1000) * 1000000L;
    if (ts->tv_nsec >= 1000000000L) {
        ts->tv_sec += 1;
        ts->tv_nsec -= 1000000000L;
    }
}

struct CondClock {
    CondClock() {
        pthread_condattr_t a;
        pthread_condattr_init(&a);
        pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
        pthread_cond_destroy(&g_CondVar);
        pthread_cond_init(&g_CondVar, &a);
        pthread_condattr_destroy(&a);
    }
};
CondClock g_condClock;

/* The reader is in a driver call that starts a page (see CancelPageStart). */
pthread_mutex_t g_pageStartLock = PTHREAD_MUTEX_INITIALIZER;
bool g_inPageStart = false;

/* Marks such a call for its scope (when `on`). A cancel raised before the
 * mark did not reach the driver: go() is false then, and the call is not
 * made. */
class PageStartCall {
public:
    explicit PageStartCall(bool on = true) : on_(on) {
        if (on_) Mark(true);
    }
    ~PageStartCall() {
        if (on_) Mark(false);
    }
    PageStartCall(const PageStartCall&) = delete;
    PageStartCall& operator=(const PageStartCall&) = delete;
    bool go() const { return !g_bCancelScan; }

private:
    static void Mark(bool in) {
        ScopedLock lock(&g_pageStartLock);
        g_inPageStart = in;
    }
    bool on_;
};

bool MultiFeedDetectionOn(const Orvane_Scanner* s) {
    return ValueIs(s, OPT_ULTRASONIC, "Enable") || ValueIs(s, OPT_ADDITIONAL_LENGTH_DETECTION, "Enable");
}

bool PaperInFeeder(Orvane_Scanner* s, SANE_Status* failure) {
    if (g_bNewOvraApi) {
        if (!g_OvrSensorStatus) return true;
        int64_t sensor = 0;
        uint8_t byte = 0;
        long r;
        {
            /* Only before the job works in the driver does the check ask the scanner. */
            const PageStartCall call(FirstPageScan(s));
            if (!call.go()) { *failure = SANE_STATUS_CANCELLED; return false; }
            r = g_OvrSensorStatus(kAppId, &g_HDevice, &sensor, &byte, 0);
        }
        if (r != 0) { *failure = GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrSensorStatus (paper)"); return false; }
        if (byte == 0) { *failure = SANE_STATUS_NO_DOCS; return false; }
        return true;
    }
    (void)s;
    if (!g_GetADFStatus) return true;
    uint8_t byte = 0;
    if (!g_GetADFStatus(&byte)) {
        *failure = GetSaneStatus(ERR_TYPE_API, nullptr, "GetADFStatus (paper)");
        return false;
    }
    if (!(byte & 1)) { *failure = SANE_STATUS_NO_DOCS; return false; }
    return true;
}

/* Waits for the next block's status from the call-back and hands the slot back. */
long WaitForBlock(Orvane_Scanner* s, long* message, SANE_Status* failure) {
    ScopedLock lock(&g_Mutex);
    int waited = 0;
    while (!s->bXferDone) {
        if (g_bCancelScan) { *failure = SANE_STATUS_CANCELLED; return 0; }
        timespec ts;
        DeadlineIn(&ts, 100);
        if (pthread_cond_timedwait(&g_CondVar, &g_Mutex, &ts) == ETIMEDOUT && ++waited > kBlockTimeoutSeconds * 10) {
            DBG(1, "%sno image data from the driver for %d s\n", ThreadPrefix(), kBlockTimeoutSeconds);
            *failure = SANE_STATUS_IO_ERROR;
            return 0;
        }
    }
    long st = s->lXferStatus;
    *message = s->lXferMessage;
    if (s->bXferOverflow) {
        DBG(1, "%sthe page is longer than announced\n", ThreadPrefix());
        *failure = SANE_STATUS_IO_ERROR;
    }
    s->bXferDone = 0;
    pthread_cond_broadcast(&g_CondVar);
    return st;
}

SANE_Status StartOvrScan(Orvane_Scanner* s, ScanTransferBuffer* buf);

long StopOvrScan(Orvane_Scanner* s) {
    s->start_scan = 0;
    return g_OvrStopScan ? g_OvrStopScan(kAppId, &g_HDevice, 0) : 0;
}


/* The driver's information on the JPEG page (or segment) just ended. */
SANE_Status RequestPageInfo(IMAGEINFORMATION_VER200* ii, long* detail) {
    *ii = IMAGEINFORMATION_VER200{};
    ii->Version = 200;
    ii->Size = 64;
    if (g_OvrRequestImageInfo) {
        void* record = ii; /* filled in place */
        long r = g_OvrRequestImageInfo(kAppId, &g_HDevice, &record);
        if (r != 0) { *detail = r; return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrRequestImageInfo"); }
    }
    return SANE_STATUS_GOOD;
}

SANE_Status DecodeJpegPage(Orvane_Scanner* s, ScanTransferBuffer* buf, Image_Info* info, long st, long* detail) {
    IMAGEINFORMATION_VER200 ii;
    if (SANE_Status r = RequestPageInfo(&ii, detail)) return r;
    const uint32_t jpegSize = s->nJpegRecvSize;
    const size_t jpegStart = (size_t)(buf->pData - buf->pBuffer) - jpegSize;
    const uint64_t need = (uint64_t)ii.BytesPerLine * ii.Height;
    if (buf->dwBufferSize - jpegStart < need) {
        uint64_t size = jpegStart + need + (st == kEndOfFile ? 0xA00000 : 0);
        if (!GrowTransferBuffer(buf, size)) { *detail = 10; return SANE_STATUS_NO_MEM; }
    }
    JPEGRAWINFO raw{ii.Width, ii.Height, ii.BytesPerLine, s->newScanParam.XRes, s->newScanParam.BitsPerPixel};
    if (!DoRawJpegDecode(buf, &raw, jpegSize, detail)) {
        /* A failed decode is an error even when the library gave no detail. */
        return *detail ? GetSaneStatus(ERR_TYPE_IMVARA, detail, "Imva_JpegDecoder") : SANE_STATUS_IO_ERROR;
    }
    info->Width = ii.Width;
    info->Height += raw.nHeight;
    info->BytesPerLine = ii.BytesPerLine;
    info->Resolution = s->newScanParam.XRes;
    info->BitsPerPixel = s->newScanParam.BitsPerPixel;
    if (st == kEndOfFile && (uint32_t)(buf->pData - buf->pBuffer) == buf->dwBufferSize) {
        *detail = 10;
        return SANE_STATUS_NO_MEM;
    }
    return SANE_STATUS_GOOD;
}

SANE_Status StartOvrScan(Orvane_Scanner* s, ScanTransferBuffer* buf) {
    {
        ScopedLock lock(&g_Mutex);
        s->bXferDone = 0;
        s->lXferStatus = s->lXferMessage = 0;
        s->bXferOverflow = 0;
        s->pScanTransferBuffer = buf;
    }
    if (!g_OvrStartScan) return SANE_STATUS_UNSUPPORTED;
    long r;
    {
        const PageStartCall call;
        if (!call.go()) return SANE_STATUS_CANCELLED;
        r = g_OvrStartScan(kAppId, &g_HDevice, GetXferImageExEntry(), 0);
    }
    if (r != 0) return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrStartScan");
    s->start_scan = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status ReadOvrPage(Orvane_Scanner* s, Image_Info* info, ScanTransferBuffer* buf, long* detail) {
    const bool jpeg = s->adv_setting.JpegTransferInfo.JpegScan;
    if (jpeg && s->adv_setting.JpegTransferInfo.DoJpegDecode) memset(info, 0, sizeof(*info));
    buf->pData = buf->pBuffer;
    buf->dwDataSize = 0;
    SANE_Status failure = SANE_STATUS_GOOD;
    LongPaperCrop crop;
    const bool cropped = LongPaperCrop::Applies(s);
    if (cropped && (failure = crop.Begin(s, info, detail)) != SANE_STATUS_GOOD) return failure;
    if (s->source_mode != Ovr_NORMAL && !PaperInFeeder(s, &failure)) return failure;
    s->nJpegRecvSize = 0;
    s->dwNewWidth = s->dwNewHeight = s->dwNewBytesPerLine = 0;
    if ((failure = StartOvrScan(s, buf)) != SANE_STATUS_GOOD) return failure;
    for (;;) {
        long message = 0;
        failure = SANE_STATUS_GOOD;
        long st = WaitForBlock(s, &message, &failure);
        if (failure != SANE_STATUS_GOOD) return failure;
        if (!IsEnd(st)) {
            if (st == 0) continue;
            if (st == kMultiFeed) {
                DBG(2, "%sMulti-Feed stop scan !! \n", ThreadPrefix());
                WriteMultiFeedLines(s);
                ++s->dwMultiFeedCount;
            }
            *detail = st;
            char what[80];
            const bool rear = s->source_mode == Ovr_ADF_DUPLEX ? t_sidesRead % 2 == 1 : s->source_mode == Ovr_ADF_REAR;
            snprintf(what, sizeof what, "the image transfer of page %u (%s side)", t_sidesRead + 1,
                     rear ? "rear" : "front");
            return GetSaneStatus(ERR_TYPE_NEWAPI, &st, what);
        }
        if (cropped) {
            IMAGEINFORMATION_VER200 ii;
            SANE_Status d = RequestPageInfo(&ii, detail);
            if (d == SANE_STATUS_GOOD) d = crop.Feed(buf->pData - s->nJpegRecvSize, s->nJpegRecvSize, detail);
            if (d == SANE_STATUS_GOOD && st == kEndOfPage) d = crop.Finish(s, buf, info, detail);
            if (d != SANE_STATUS_GOOD) return d;
        } else if (jpeg) {
            SANE_Status d = DecodeJpegPage(s, buf, info, st, detail);
            if (d != SANE_STATUS_GOOD) return d;
        }
        s->nJpegRecvSize = 0;
        if (st == kEndOfFile) {
            StopOvrScan(s);
            if ((failure = StartOvrScan(s, buf)) != SANE_STATUS_GOOD) return failure;
            continue;
        }
        if (message == kMultiFeed) {
            DBG(2, "%sMulti-Feed continue scan !! \n", ThreadPrefix());
            WriteMultiFeedLines(s);
            ++s->dwMultiFeedCount;
        }
        break;
    }
    if (!jpeg) {
        /* A page shorter than announced keeps the lines that arrived. */
        const size_t got = buf->pData - buf->pBuffer;
        if (info->BytesPerLine && got > 0 && got < (size_t)info->Height * info->BytesPerLine)
            info->Height = (uint32_t)(got / info->BytesPerLine);
    }
    if (s->start_scan) {
        SetFirstPageScan(s, 0);
        long r = StopOvrScan(s);
        if (r != 0) {
            if (MultiFeedDetectionOn(s) && r == kMultiFeed) {
                const bool stop = s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w;
                DBG(2, stop ? "%sMulti-Feed stop scan !! \n" : "%sMulti-Feed continue scan !! \n", ThreadPrefix());
                WriteMultiFeedLines(s);
                ++s->dwMultiFeedCount;
                if (!stop) r = 0;
            }
            if (r != 0) {
                *detail = r;
                return GetSaneStatus(ERR_TYPE_NEWAPI, &r, "OvrStopScan");
            }
        }
    }
    buf->pData = buf->pBuffer;
    return SANE_STATUS_GOOD;
}

/* A failed legacy read call whose code is a multi-feed the settings let pass goes on. */
bool LegacyMultiFeedContinues(Orvane_Scanner* s, SANE_Status* status, const char* what) {
    long code = 0;
    *status = GetSaneStatus(ERR_TYPE_API, &code, what);
    if (MultiFeedDetectionOn(s) && !s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED].w && code == 3101) {
        DBG(2, "%sMulti-Feed continue scan !! \n", ThreadPrefix());
        WriteMultiFeedLines(s);
        ++s->dwMultiFeedCount;
        return true;
    }
    return false;
}

/* The end of a legacy page: the page scan is stopped in the driver. */
SANE_Status EndLegacyPage(Orvane_Scanner* s, ScanTransferBuffer* buf) {
    if (s->start_scan) {
        s->start_scan = 0;
        SetFirstPageScan(s, 0);
        if (g_StopScan && !g_StopScan()) {
            SANE_Status st;
            if (!LegacyMultiFeedContinues(s, &st, "StopScan")) return st;
        }
    }
    buf->pData = buf->pBuffer;
    return SANE_STATUS_GOOD;
}

/* A JPEG page of the legacy driver: its data through ReadScanEx2 to the end
 * of the page, wrapped into a JFIF image at the start of the buffer (the
 * buffer grown to hold the decoded page, which replaces it in place). */
SANE_Status ReadLegacyJpegPage(Orvane_Scanner* s, Image_Info* info, ScanTransferBuffer* buf) {
    if (!g_ReadScanEx2) {
        DBG(1, "%sthe driver has no read function (ReadScanEx2)\n", ThreadPrefix());
        return SANE_STATUS_UNSUPPORTED;
    }
    uint32_t lines = 0;
    timespec lastData;
    clock_gettime(CLOCK_MONOTONIC, &lastData);
    for (;;) {
        if (g_bCancelScan) return SANE_STATUS_CANCELLED;
        const size_t used = buf->pData - buf->pBuffer;
        if (used >= buf->dwBufferSize && !GrowTransferBuffer(buf, (uint64_t)buf->dwBufferSize + 0xA00000))
            return SANE_STATUS_NO_MEM;
        IO_STATUS2 io{};
        io.dwSize = 80;
        io.dwFlags = 0x50000000;
        io.pBuffer = buf->pData;
        io.dwBufferSize = buf->dwBufferSize - (uint32_t)(buf->pData - buf->pBuffer);
        if (!g_ReadScanEx2(&io)) {
            SANE_Status st;
            if (!LegacyMultiFeedContinues(s, &st, "ReadScanEx2")) return st;
        }
        buf->pData += std::min(io.dwEffectiveSize, io.dwBufferSize);
        lines += io.dwResultLength;
        if (io.bStatus[0] & 0x02) break;
        /* A driver that goes on answering without data and without the end of the page is given up. */
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (io.dwEffectiveSize) lastData = now;
        else if (now.tv_sec - lastData.tv_sec > kBlockTimeoutSeconds) {
            DBG(1, "%sno image data from the driver for %d s\n", ThreadPrefix(), kBlockTimeoutSeconds);
            return SANE_STATUS_IO_ERROR;
        }
    }
    const uint32_t n = (uint32_t)(buf->pData - buf->pBuffer);
    buf->pData = buf->pBuffer;
    if (n == 0 || lines == 0) {
        DBG(1, "%sthe JPEG page holds no data\n", ThreadPrefix());
        return SANE_STATUS_IO_ERROR;
    }
    if (!GrowTransferBuffer(buf, (uint64_t)lines * info->BytesPerLine)) return SANE_STATUS_NO_MEM;
    info->Height = lines;
    ovrshared::JFIF jfif{};
    jfif.nBitPerPixel = s->scanParam.BitsPerPixel;
    jfif.nWidth = (int32_t)info->Width;
    jfif.nHeight = jfif.nHeightStrip = (int32_t)lines;
    jfif.nResolutionX = jfif.nResolutionY = info->Resolution;
    jfif.nSampling = s->scanParam.ScanMode == 8 ? 1 : 0;
    jfif.pLumaTable = s->lumaTable;
    jfif.pChromaTable = s->chromaTable;
    const bool wrapped = ovrshared::OvrJFIFWrite(&jfif, buf->pBuffer, (int)n, 0) == ovrshared::JTJMSG_Ok &&
                         ovrshared::OvrJFIFWrite(&jfif, nullptr, 0, 1) == ovrshared::JTJMSG_Ok && jfif.nJFIFSize > 0;
    SANE_Status st = SANE_STATUS_GOOD;
    if (!wrapped) {
        st = SANE_STATUS_IO_ERROR;
    } else if (!GrowTransferBuffer(buf, (uint64_t)jfif.nJFIFSize)) {
        st = SANE_STATUS_NO_MEM;
    } else {
        memcpy(buf->pBuffer, jfif.pJFIF, (size_t)jfif.nJFIFSize);
        buf->dwDataSize = (uint32_t)jfif.nJFIFSize;
        if (!s->adv_setting.JpegTransferInfo.DoJpegDecode) {
            ScopedLock lock(&g_ScanThreadMutex); /* the job's settings may be copied meanwhile */
            s->adv_setting.JpegTransferInfo.OutJpegFileSize = buf->dwDataSize;
        }
    }
    ovrshared::OvrJFIFFree(&jfif);
    return st;
}

SANE_Status ReadLegacyPage(Orvane_Scanner* s, Image_Info* info, ScanTransferBuffer* buf) {
    const bool useEx = s->source_mode != Ovr_NORMAL && (s->adv_setting.MergeTwoSides || s->val[OPT_AUTO_CROP_DESKEW].w);
    buf->pData = buf->pBuffer;
    SANE_Status failure = SANE_STATUS_GOOD;
    if (s->source_mode != Ovr_NORMAL && !PaperInFeeder(s, &failure)) return failure;
    if (g_StartScan) {
        if (!g_StartScan()) return GetSaneStatus(ERR_TYPE_API, nullptr, "StartScan");
        s->start_scan = 1;
    }
    if (s->adv_setting.JpegTransferInfo.JpegScan) {
        const SANE_Status st = ReadLegacyJpegPage(s, info, buf);
        if (st != SANE_STATUS_GOOD) return st;
        return EndLegacyPage(s, buf);
    }
    const uint32_t bpl = info->BytesPerLine ? info->BytesPerLine : 1;
    const uint32_t linesPerCall = 0xA00000 / bpl ? 0xA00000 / bpl : 1;
    const uint64_t page = (uint64_t)info->Height * bpl;
    uint32_t lines = 0;
    while (!g_bCancelScan) {
        const uint64_t used = buf->pData - buf->pBuffer;
        if (used >= page) break;
        /* A sheet longer than the buffer was sized for (the crop's whole
         * feeder range): the buffer grows with it. */
        if (used + bpl > buf->dwBufferSize &&
            !GrowTransferBuffer(buf, std::min<uint64_t>(page, (uint64_t)buf->dwBufferSize + (uint64_t)linesPerCall * bpl)))
            return SANE_STATUS_NO_MEM;
        /* Whole lines only: the driver's stream holds no partial line, and
         * bytes of one asked for but not kept would shift every later line. */
        const uint32_t want = (uint32_t)(
            std::min<uint64_t>({page - used, buf->dwBufferSize - used, (uint64_t)linesPerCall * bpl}) / bpl * bpl);
        if (want == 0) break;
        if (!useEx) {
            if (!g_ReadScan) {
                DBG(1, "%sthe driver has no read function (ReadScan)\n", ThreadPrefix());
                return SANE_STATUS_UNSUPPORTED;
            }
            if (!g_ReadScan(nullptr, buf->pData, want)) {
                SANE_Status st;
                if (!LegacyMultiFeedContinues(s, &st, "ReadScan")) return st;
            }
            buf->pData += want;
        } else {
            if (!g_ReadScanEx) {
                DBG(1, "%sthe driver has no read function (ReadScanEx)\n", ThreadPrefix());
                return SANE_STATUS_UNSUPPORTED;
            }
            IO_STATUS io{};
            io.pBuffer = buf->pData;
            io.dwRequestedBytes = want;
            if (!g_ReadScanEx(&io)) {
                SANE_Status st;
                if (!LegacyMultiFeedContinues(s, &st, "ReadScanEx")) return st;
            }
            uint32_t got = std::min(io.dwEffectiveLines, want / bpl);
            lines += got;
            buf->pData += (size_t)got * bpl;
            if (got < want / bpl) {
                DBG(3, "%sEOP\n", ThreadPrefix());
                break;
            }
        }
    }
    if (g_bCancelScan) return SANE_STATUS_CANCELLED;
    if (useEx) {
        /* The page is as long as the lines that came: an end of page before
         * any line is a failed page, not one of the whole scan window. */
        if (lines == 0) {
            DBG(1, "%sthe driver ended the page before its first line\n", ThreadPrefix());
            return SANE_STATUS_IO_ERROR;
        }
        info->Height = lines;
    }
    return EndLegacyPage(s, buf);
}

SANE_Status GetDataFromScanner(Orvane_Scanner* s, Image_Info* info, ScanTransferBuffer* buf, long* detail) {
    return g_bNewOvraApi ? ReadOvrPage(s, info, buf, detail) : ReadLegacyPage(s, info, buf);
}

/* Multi-feeds stop the job in "Ask" mode: the user is asked about each one
 * (a page of the front or back feeder, or a duplex sheet, asked at its front
 * side). */
bool AskMode(const Orvane_Scanner* s) {
    const auto& a = s->adv_setting;
    return g_bNewOvraApi && a.StopScanMultifeed && a.StopScanMultifeedMode == 1;
}

bool AskedAbout(const Orvane_Scanner* s, uint32_t sides) {
    if (s->source_mode == Ovr_ADF || s->source_mode == Ovr_ADF_REAR) return true;
    return s->source_mode == Ovr_ADF_DUPLEX && sides % 2 == 0;
}

/* Hands -3101 to the front end's start and waits up to 60 s for the user's
 * selection (1 keep the page, 2 drop it, 3 stop) through option 20, or on the
 * scanner's display. A cancel sets *failure to SANE_STATUS_CANCELLED; a
 * time-out or a failed call to the scanner's display leaves *failure as the
 * page's own result; both return 0. */
int AskTheUser(Orvane_Scanner* s, SANE_Status* failure) {
    SANE_Word& answer = s->val[OPT_STOP_SCANNING_AFTER_MULTIFEED_ASK_MODE_STATUS].w;
    g_askSelection = 0;
    {
        /* Option 20 reads 0 while the question is open. */
        ScopedLock lock(&g_ScanThreadMutex);
        answer = 0;
        g_GetScanDataThread.result = (int)kMultiFeed;
        sem_post(&g_Sem_WaitForTransferDone);
    }
    int selection = 0;
    bool displayFailed = false;
    for (int i = 0; i < 60 && selection == 0 && !displayFailed; ++i) {
        for (int t = 0; t < 10 && selection == 0; ++t) {
            if (g_bCancelScan) {
                *failure = SANE_STATUS_CANCELLED;
                return 0;
            }
            selection = g_askSelection;
            if (selection == 0) usleep(100000);
        }
        if (selection == 0 && s->adv_setting.ShowSelectionsLCD && g_OvrSensorStatus) {
            int64_t sensor = 2;
            uint8_t byte = 0;
            if (g_OvrSensorStatus(kAppId, &g_HDevice, &sensor, &byte, 0) != 0) displayFailed = true;
            else selection = byte;
        }
        if (selection) DBG(2, "%sAPP set the status of ask mode, nMultifeedAskStatus = %d\n", ThreadPrefix(), selection);
    }
    if (selection != 0) {
        /* Option 20 reads the selection, also one made on the scanner's
         * display; then the display's question is cleared. */
        {
            ScopedLock lock(&g_ScanThreadMutex);
            answer = selection;
            g_GetScanDataThread.result = SANE_STATUS_NO_DOCS;
        }
        if (s->adv_setting.ShowSelectionsLCD && g_OvrGeneralOperation) {
            RESETPARAMETER reset{};
            reset.Level = 1;
            if (g_OvrGeneralOperation(kAppId, &g_HDevice, 2, 0x4014, 6, 8, &reset) != 0) selection = 0;
        }
    }
    if (selection == 0) {
        DBG(1, "%sLCD Selection Error\n", ThreadPrefix());
        return 0;
    }
    static const char* const kWhat[] = {"", "Continue scan(reserve this image)", "Continue scan(delete this image)",
                                        "Stop scan"};
    if (selection >= 1 && selection <= 3) DBG(2, "%sUser Select [ %s ]\n", ThreadPrefix(), kWhat[selection]);
    *failure = SANE_STATUS_GOOD;
    return selection;
}

/* Waits until the front end has taken the pages read so far but one;
 * false on a cancel. */
bool WaitForTheFrontEnd(uint32_t pagesRead) {
    for (;;) {
        {
            ScopedLock lock(&g_ScanThreadMutex);
            if (pagesRead <= g_dwPagesTaken) return true;
        }
        sem_wait(&g_Sem_WaitForUnusedBuffer);
        if (g_bCancelScan) return false;
    }
}

void* GetDataFromScannerThreadProc(void*) {
    SetThreadPrefix("\t\t");
    Orvane_Scanner* s = g_pCurrentScanner;
    DBG(3, "%s=>GetDataFromScannerThreadProc()\n", ThreadPrefix());
    SANE_Status result = SANE_STATUS_NO_DOCS;
    /* Sides read in the job, delivered or not (of a duplex job the even ones
     * are front sides). A duplex sheet dropped at its front side ("delete"
     * or "stop") leaves a rear skip pending, with the last selection: the
     * next rear side that reports the multi-feed too is dropped, or ends the
     * batch after "stop"; good pages in between are delivered. */
    uint32_t pagesRead = 0, sides = 0;
    bool rearSkip = false;
    int lastSelection = 0;
    t_sidesRead = 0;
    s->scan_page_in_thread = 0;
    for (;;) {
        if (g_bCancelScan) { result = SANE_STATUS_CANCELLED; break; }
        const auto& cache = s->adv_setting.CacheMode;
        if (s->source_mode != Ovr_NORMAL && cache.Mode == 0 && cache.ImageCount != 0 &&
            cache.ImageCount <= s->scan_page_in_thread) { result = SANE_STATUS_NO_DOCS; break; }
        if (s->val[OPT_PREVIEW].w && pagesRead == 1) { result = SANE_STATUS_NO_DOCS; break; }
        if (!WaitForTheFrontEnd(pagesRead)) { result = SANE_STATUS_CANCELLED; break; }
        /* One page from the flatbed; the feeder is asked for paper before
         * each page, the first one too. An empty feeder ends the batch; a
         * question the scanner does not answer ends it with that failure. */
        if (s->source_mode == Ovr_NORMAL) {
            if (pagesRead > 0) { result = SANE_STATUS_NO_DOCS; break; }
        } else {
            SANE_Status f = SANE_STATUS_GOOD;
            if (!PaperInFeeder(s, &f)) { result = f; break; }
        }
        ScanTransferBuffer* buf = nullptr;
        while (!buf) {
            {
                ScopedLock lock(&g_ScanThreadMutex);
                for (int i = 0; i < g_bMaxNumScanTransferBuffer; ++i) {
                    if (!g_ScanTransferBuffer[i].isUsing) {
                        buf = &g_ScanTransferBuffer[i];
                        buf->isNeedJpegDecode = 0;
                        buf->isUsing = 1;
                        buf->isTransferDone = 0;
                        buf->id = g_dwScanTransferBufferID++;
                        break;
                    }
                }
            }
            if (buf) break;
            sem_wait(&g_Sem_WaitForUnusedBuffer);
            if (g_bCancelScan) break;
        }
        if (!buf) { result = SANE_STATUS_CANCELLED; break; }
        long detail = 0;
        InitialImageInfo(s, &buf->imageInfo);
        memset(buf->pBuffer, 0, buf->dwBufferSize);
        buf->dwCleared = buf->dwBufferSize;
        SANE_Status st = GetDataFromScanner(s, &buf->imageInfo, buf, &detail);
        const bool duplex = s->source_mode == Ovr_ADF_DUPLEX;
        bool deliver = true;
        if (st != SANE_STATUS_GOOD && detail == kMultiFeed && AskMode(s)) {
            if (AskedAbout(s, sides)) {
                const int selection = AskTheUser(s, &st);
                if (st != SANE_STATUS_GOOD) { result = st; break; }
                /* 1 keeps the page, 2 drops it, 3 ends the batch, but of a
                 * duplex sheet drops the page and goes on; the answer about
                 * a sheet replaces an earlier one. Any other answer from the
                 * scanner's display drops the page. */
                if (selection == 3 && !duplex) { result = SANE_STATUS_NO_DOCS; break; }
                deliver = selection == 1;
                if (selection >= 1 && selection <= 3) {
                    lastSelection = selection;
                    rearSkip = duplex && selection != 1;
                }
            } else if (rearSkip && lastSelection == 3) {
                result = SANE_STATUS_NO_DOCS;
                break;
            } else {
                /* A multi-feed not asked about is kept, but for the rear
                 * side that a pending skip drops. */
                deliver = !rearSkip;
                rearSkip = false;
            }
            st = SANE_STATUS_GOOD;
        }
        if (st != SANE_STATUS_GOOD) { result = st; break; }
        t_sidesRead = ++sides;
        if (!deliver) {
            ScopedLock lock(&g_ScanThreadMutex);
            buf->isUsing = 0;
            continue;
        }
        ++pagesRead;
        ++s->scan_page_in_thread;
        {
            ScopedLock lock(&g_ScanThreadMutex);
            if (LegacyJpegDecode(s)) {
                buf->isNeedJpegDecode = 1;
                sem_post(&g_Sem_WaitForDecodeJob);
            } else {
                buf->isTransferDone = 1;
                sem_post(&g_Sem_WaitForTransferDone);
            }
        }
    }
    FinishWorker(&g_GetScanDataThread, result);
    DBG(3, "%s<=GetDataFromScannerThreadProc(), Ret_Status = [ %s ]\n", ThreadPrefix(), StatusText(result));
    return nullptr;
}

}  // namespace

int CreateWorkerThread(pthread_t* thread, void* (*routine)(void*), void* arg) {
    sigset_t blocked, old;
    sigemptyset(&blocked);
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGCHLD, SIGWINCH})
        sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    const int r = pthread_create(thread, nullptr, routine, arg);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return r;
}

bool GrowTransferBuffer(ScanTransferBuffer* b, uint64_t size) {
    if (size <= b->dwBufferSize) return true;
    if (size > 0x7FFFFFFFu) return false;
    size_t offset = b->pData - b->pBuffer;
    uint8_t* p = static_cast<uint8_t*>(realloc(b->pBuffer, size));
    if (!p) return false;
    memset(p + b->dwBufferSize, 0, size - b->dwBufferSize);
    b->dwCleared += (uint32_t)size - b->dwBufferSize;
    b->pBuffer = p;
    b->pData = p + offset;
    b->dwBufferSize = (uint32_t)size;
    return true;
}

/* Log lines of the reader thread carry two tabs. */
SANE_Bool FirstPageScan(const Orvane_Scanner* s) {
    ScopedLock lock(&g_ScanThreadMutex);
    return s->first_page_scan;
}

void SetFirstPageScan(Orvane_Scanner* s, SANE_Bool v) {
    ScopedLock lock(&g_ScanThreadMutex);
    s->first_page_scan = v;
}

namespace {
thread_local const char* t_prefix = "";
}

const char* ThreadPrefix() { return t_prefix; }
void SetThreadPrefix(const char* prefix) { t_prefix = prefix; }

void FinishWorker(WorkerThread* t, int result) {
    ScopedLock lock(&g_ScanThreadMutex);
    t->done = 1;
    t->result = result;
    sem_post(&g_Sem_WaitForTransferDone);
    sem_post(&g_Sem_WaitForDecodeJob);
}

bool LegacyJpegDecode(const Orvane_Scanner* s) {
    return !g_bNewOvraApi && s->adv_setting.JpegTransferInfo.JpegScan && s->adv_setting.JpegTransferInfo.DoJpegDecode;
}

/* The image call-back of the driver interface library: one block a call, in
 * page order. Each block's status is handed to the reader before the next is
 * taken, so no end of page or error can be overwritten; blocks are copied
 * only as far as the page buffer reaches. */
long GetXferImageEx(DWORD, void*, void* data, DWORD size, long, long, void* statusList) {
    const STATUSLIST_VER200* list = static_cast<const STATUSLIST_VER200*>(statusList);
    Orvane_Scanner* s = g_pCurrentScanner;
    bool eof = false, eop = false;
    long r = 0;
    for (int i = 0; list && i < 6; ++i) {
        long v = (long)list->Status[i];
        DBG(5, "Status[%d] = %ld\n", i, v);
        if (v == kEndOfFile) eof = true;
        else if (v == kEndOfPage) eop = true;
        else if (v != 0) r = v;
    }
    long status, message;
    if (eof && eop) { status = kEndOfPage; message = kEndOfFile; }
    else if (eof) { status = kEndOfFile; message = r; }
    else if (eop) { status = kEndOfPage; message = r; }
    else { status = r; message = 0; }
    if (!s) return 2;
    ScopedLock lock(&g_Mutex);
    while (s->bXferDone) {
        if (g_bCancelScan) return 2;
        timespec ts;
        DeadlineIn(&ts, 100);
        pthread_cond_timedwait(&g_CondVar, &g_Mutex, &ts);
    }
    if (g_bCancelScan) return 2;
    long ret = status;
    ScanTransferBuffer* buf = s->pScanTransferBuffer;
    if (status != 0 && !IsEnd(status)) {
        s->lXferStatus = status;
        s->lXferMessage = 0;
    } else {
        if (data && size > 0 && size != 0xFFFFFFFFu && buf && buf->pBuffer) {
            size_t room = buf->dwBufferSize - (size_t)(buf->pData - buf->pBuffer);
            size_t n = size < room ? size : room;
            memcpy(buf->pData, data, n);
            buf->pData += n;
            s->nJpegRecvSize += (uint32_t)n;
            if (n < size) {
                s->bXferOverflow = 1;
                ret = 1; /* ends the page's delivery */
            }
        }
        s->lXferStatus = status;
        s->lXferMessage = message;
    }
    s->bXferDone = 1;
    pthread_cond_broadcast(&g_CondVar);
    return ret;
}

ImageBackFunc GetXferImageExEntry() { return &GetXferImageEx; }

void CancelPageStart() {
    ScopedLock lock(&g_pageStartLock);
    if (g_inPageStart && g_OvrStopScan)
        DBG(3, "OvrStopScan (the page start is cancelled) = %ld\n", g_OvrStopScan(kAppId, &g_HDevice, 1));
}

SANE_Status StartReaderThread(Orvane_Scanner*) {
    if (g_GetScanDataThread.running) return SANE_STATUS_GOOD;
    {
        ScopedLock lock(&g_ScanThreadMutex);
        g_GetScanDataThread.done = 0;
        g_GetScanDataThread.result = SANE_STATUS_NO_DOCS;
    }
    g_bCancelScan = 0;
    g_dwScanTransferBufferID = 1;
    {
        ScopedLock lock(&g_ScanThreadMutex);
        g_dwPagesTaken = 0;
    }
    /* The semaphores live for the process; a new job starts them at 0. */
    if (!g_semsCreated) {
        sem_init(&g_Sem_WaitForUnusedBuffer, 0, 0);
        sem_init(&g_Sem_WaitForTransferDone, 0, 0);
        sem_init(&g_Sem_WaitForDecodeJob, 0, 0);
        g_semsCreated = true;
    }
    for (sem_t* sem : {&g_Sem_WaitForUnusedBuffer, &g_Sem_WaitForTransferDone, &g_Sem_WaitForDecodeJob})
        while (sem_trywait(sem) == 0) {}
    if (CreateWorkerThread(&g_GetScanDataThread.thread, GetDataFromScannerThreadProc) != 0)
        return SANE_STATUS_NO_MEM;
    g_GetScanDataThread.running = true;
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
