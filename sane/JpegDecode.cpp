/* Decoding a JPEG page in its transfer buffer, and the decode thread that
 * decodes the legacy driver's JPEG pages in page order beside the reader. */
#include <time.h>

#include <cstring>

#include "Internal.h"
#include "OvraImageProc/ImvaCalls.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

WorkerThread g_DoRawJpegDecodeThread;
sem_t g_Sem_WaitForDecodeJob;

int DoRawJpegDecode(ScanTransferBuffer* buf, JPEGRAWINFO* pInfo, uint32_t jpegSize, long* detail) {
    JPEGRAWINFO& info = *pInfo;
    if ((size_t)(buf->pData - buf->pBuffer) < jpegSize) return 0;
    buf->pData -= jpegSize;
    /* The raw page is copied out of the decoded image: the stream's image
     * must have the page's rows (a scanner may send a page of another
     * window). One that ends early keeps the rows it holds, as a raw page
     * keeps the lines that came. */
    const uint32_t pageRow = info.nWidth * (info.nBPP == 24 ? 3 : 1);
    uint32_t rowBytes = 0, rows = 0;
    if (Imva_JpegImageSize(buf->pData, jpegSize, &rowBytes, &rows) < 0 || rowBytes != pageRow || rows == 0) {
        DBG(1, "%sERROR: JPEG image of %u rows of %u bytes, page of %u rows of %u bytes\n", ThreadPrefix(), rows,
            rowBytes, info.nHeight, pageRow);
        return 0;
    }
    if (rows < info.nHeight) {
        DBG(1, "%sthe JPEG image holds %u of the page's %u rows: the page keeps them\n", ThreadPrefix(), rows,
            info.nHeight);
        info.nHeight = rows;
    }
    unsigned long size = jpegSize;
    uint8_t* raw = nullptr;
    long r = Imva_JpegDecoder(buf->pData, &size, &raw, info, detail);
    if (r != 0) {
        Imva_FreeMemory(raw);
        return 0;
    }
    size_t rawSize = (size_t)info.nWidth * info.nHeight * (info.nBPP == 24 ? 3 : 1);
    if (rawSize == 0) {
        DBG(1, "%sERROR: nRawSize == 0\n", ThreadPrefix());
        Imva_FreeMemory(raw);
        return 0;
    }
    if (!raw) {
        DBG(1, "%sERROR: !pRawData\n", ThreadPrefix());
        return 0;
    }
    size_t room = buf->dwBufferSize - (size_t)(buf->pData - buf->pBuffer);
    if (rawSize > room) {
        Imva_FreeMemory(raw);
        *detail = 10;
        return 0;
    }
    memcpy(buf->pData, raw, rawSize);
    buf->pData += rawSize;
    Imva_FreeMemory(raw);
    return 1;
}

namespace {

/* The waiting page with the smallest id, or null. */
ScanTransferBuffer* NextToDecode() {
    ScanTransferBuffer* best = nullptr;
    for (int i = 0; i < g_bMaxNumScanTransferBuffer; ++i) {
        ScanTransferBuffer* b = &g_ScanTransferBuffer[i];
        if (b->isUsing && b->isNeedJpegDecode && !b->isTransferDone && (!best || b->id < best->id)) best = b;
    }
    return best;
}

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void* DoRawJpegDecodeThreadProc(void*) {
    SetThreadPrefix("\t\t\t\t");
    DBG(3, "%s=>DoRawJpegDecodeThreadProc()\n", ThreadPrefix());
    SANE_Status result = SANE_STATUS_NO_DOCS;
    for (;;) {
        if (g_bCancelScan) {
            result = SANE_STATUS_CANCELLED;
            break;
        }
        ScanTransferBuffer* buf;
        int readerDone;
        {
            ScopedLock lock(&g_ScanThreadMutex);
            buf = NextToDecode();
            readerDone = g_GetScanDataThread.done;
        }
        if (!buf) {
            if (readerDone) break; /* nothing left to decode: NO_DOCS */
            sem_wait(&g_Sem_WaitForDecodeJob);
            continue;
        }
        DBG(3, "%sDecode dwMinID = %d\n", ThreadPrefix(), buf->id);
        const double start = NowMs();
        buf->pData = buf->pBuffer + buf->dwDataSize;
        const Image_Info& ii = buf->imageInfo;
        JPEGRAWINFO raw{ii.Width, ii.Height, ii.BytesPerLine, ii.Resolution, ii.BitsPerPixel};
        long detail = 0;
        if (!DoRawJpegDecode(buf, &raw, buf->dwDataSize, &detail)) {
            /* A failed decode is an error even when the library gave no detail. */
            result = detail ? GetSaneStatus(ERR_TYPE_IMVARA, &detail, "Imva_JpegDecoder") : SANE_STATUS_IO_ERROR;
            if (result == SANE_STATUS_GOOD) result = SANE_STATUS_IO_ERROR;
            break;
        }
        DBG(3, "%sDoRawJpegDecode used time:%fms\n", ThreadPrefix(), NowMs() - start);
        ScopedLock lock(&g_ScanThreadMutex);
        buf->imageInfo.Height = raw.nHeight;
        buf->pData = buf->pBuffer;
        buf->isTransferDone = 1;
        buf->isNeedJpegDecode = 0;
        sem_post(&g_Sem_WaitForTransferDone);
    }
    FinishWorker(&g_DoRawJpegDecodeThread, result);
    DBG(3, "%s<=DoRawJpegDecodeThreadProc(), Ret_Status = [ %s ]\n", ThreadPrefix(), StatusText(result));
    return nullptr;
}

}  // namespace

SANE_Status StartDecodeThread() {
    if (g_DoRawJpegDecodeThread.running) return SANE_STATUS_GOOD;
    {
        ScopedLock lock(&g_ScanThreadMutex);
        g_DoRawJpegDecodeThread.done = 0;
        g_DoRawJpegDecodeThread.result = SANE_STATUS_NO_DOCS;
    }
    if (CreateWorkerThread(&g_DoRawJpegDecodeThread.thread, DoRawJpegDecodeThreadProc) != 0)
        return SANE_STATUS_NO_MEM;
    g_DoRawJpegDecodeThread.running = true;
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
