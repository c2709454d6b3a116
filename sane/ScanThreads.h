/* The job's transfer buffers and the state the front end's thread, the
 * reader thread and the driver's call-back share. */
#ifndef VEXO_SANE_SCANTHREADS_H
#define VEXO_SANE_SCANTHREADS_H

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <functional>

#include "Backend.h"
#include "Binding.h"

namespace ovrsane {

extern ScanTransferBuffer g_ScanTransferBuffer[4];
extern unsigned char g_bMaxNumScanTransferBuffer;
extern uint32_t g_dwScanTransferBufferID;
/* The pages sane_start has taken from the reader in this job (under
 * g_ScanThreadMutex). The reader reads one page beyond them: a sheet is fed
 * only when the front end has asked for the page before it, so a front end
 * that stops leaves the rest in the feeder. */
extern uint32_t g_dwPagesTaken;
extern pthread_mutex_t g_ScanThreadMutex;
extern sem_t g_Sem_WaitForTransferDone, g_Sem_WaitForUnusedBuffer;
/* Atomic: sane_cancel reads it from a signal handler, on whichever thread took the signal. */
extern std::atomic<bool> g_semsCreated;

struct WorkerThread {
    pthread_t thread{};
    bool running = false;  /* created and not yet joined */
    int done = 0;          /* under g_ScanThreadMutex */
    int result = SANE_STATUS_NO_DOCS; /* a SANE status, or -3101 while a multi-feed awaits an answer */
};
extern WorkerThread g_GetScanDataThread;
/* The legacy driver's JPEG pages are decoded by a thread of their own; it
 * waits on g_Sem_WaitForDecodeJob. */
extern WorkerThread g_DoRawJpegDecodeThread;
extern sem_t g_Sem_WaitForDecodeJob;
extern std::atomic<int> g_bCancelScan;
/* The front end's cancel, raised by sane_cancel and cleared by the call that ends the job. */
extern std::atomic<int> g_cancelRequest;
/* The user's answer to a multi-feed in "Ask" mode (option 20), 0 while none. */
extern std::atomic<int> g_askSelection;

/* The call-back hand-off: one block status at a time, under g_Mutex. */
extern pthread_mutex_t g_Mutex;
extern pthread_cond_t g_CondVar;

/* "\t\t" in the reader thread, four tabs in the decode thread, "" elsewhere. */
const char* ThreadPrefix();
void SetThreadPrefix(const char* prefix);
/* The job's first page is still to be read; the reader clears it. */
SANE_Bool FirstPageScan(const Orvane_Scanner* s);
void SetFirstPageScan(Orvane_Scanner* s, SANE_Bool v);

struct ScopedLock {
    explicit ScopedLock(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
    ~ScopedLock() { pthread_mutex_unlock(m_); }
    pthread_mutex_t* m_;
};

/* Starts a thread of the job. It takes none of the signals meant for the
 * front end (Ctrl-C, timers, child ends): those reach the front end's own
 * threads, and the threads the driver starts from it inherit that. */
int CreateWorkerThread(pthread_t* thread, void* (*routine)(void*), void* arg = nullptr);

/* Runs `commands`, the job's first commands that sane_start sends itself, on
 * a thread of the job and waits for them; a cancel meanwhile (sane_cancel,
 * also from a signal handler) has the driver wake their waits on the link.
 * Their status. */
SANE_Status RunJobCommands(const std::function<SANE_Status()>& commands);
/* sane_cancel's wake of that wait: a semaphore post, safe in a signal handler. */
void WakeJobCommands();

/* Grows a transfer buffer, keeping its content and its write position. */
bool GrowTransferBuffer(ScanTransferBuffer* b, uint64_t size);

/* Decodes the JPEG page that ends at the buffer's pData in place; 1 on
 * success. An image of fewer rows than info->nHeight keeps the rows it
 * holds: nHeight becomes their count. */
struct JPEGRAWINFO;
int DoRawJpegDecode(ScanTransferBuffer* buf, JPEGRAWINFO* info, uint32_t jpegSize, long* detail);

/* A worker thread's end: its done flag and result, and the threads that
 * wait for it woken (the start call, and the decode thread). */
void FinishWorker(WorkerThread* t, int result);
/* Starts the decode thread of a legacy job with JPEG pages (once per job,
 * after the reader, which creates the semaphores). */
SANE_Status StartDecodeThread();

/* A cancel from the front end's thread while the reader starts a page in
 * the driver interface library (the first page's paper check, and
 * OvrStartScan, which sets up the job on the first page: both may wait on
 * the scanner): OvrStopScan with control 1 tells the driver, which wakes
 * their waits on the link, and the reader makes no other driver call
 * meanwhile. Nothing while the reader is elsewhere. */
void CancelPageStart();

/* The image call-back handed to OvrStartScan; the status list is a STATUSLIST_VER200. */
long GetXferImageEx(DWORD id, void* device, void* data, DWORD size, long lines, long pixels, void* statusList);
ImageBackFunc GetXferImageExEntry();

}  // namespace ovrsane

#endif
