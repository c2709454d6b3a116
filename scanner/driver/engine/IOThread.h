/* The IO thread's run of one job: the job values it works out at its start,
 * the duplex transfer mode's rules, and its three steps per page (set-up,
 * scanning, release and feeder check). A failing step throws its stage. */
#ifndef OVRDRV_ENGINE_IOTHREAD_H
#define OVRDRV_ENGINE_IOTHREAD_H

#include <cstdint>

#include "CScanner.h"
#include "PipePacket.h"
#include "ScanEngine.h"

namespace ovrdrv {

/* The stage a failure leaves. */
enum IOThreadStage : int { kStagePreparation = 0, kStagePageSetUp = 1, kStageScanning = 2, kStageRelease = 3 };
struct StageFailure {
    IOThreadStage stage;
};

/* What the duplex transfer mode of the job asks of the thread. */
struct DuplexRules {
    bool readFront = true, readRear = false;
    bool demultiplexed = false;  // packets carry the whole transfer, the valid part as effective size
    bool separatePages = false;  // modes 4, 5: the rear is the next page
    bool unitKept = false;       // mode 5: no release between the sides
    bool doubledPage = false;    // modes 1 to 3
    bool twoSidesPerPass = false;
    bool sideByEOF = false;      // mode 6
    bool alternating = false;    // mode 7
    bool rearCopy = false;       // mode 0: the rear bytes follow in the rear pipe
};
DuplexRules RulesOf(uint16_t method, uint32_t mode, bool feature37);

/* The most lines a page of the job can have: the window's length, or for a
 * window of open length the longest page the scanner takes (its long-page
 * table, else its feeder's longest page); 0 when nothing tells. */
uint32_t LongestPageLines(const SCANPARAMETER_VER200& sp, const uint8_t* inquiry);

class IOThreadRun {
public:
    explicit IOThreadRun(CScannerManagerScannerItem* item);
    /* The whole job; returns when the job has ended. */
    void Run();

private:
    /* Stage 0. */
    void Prepare();
    /* The two tune-value records; a refused one fails `stage`. */
    void SendTuneValues(IOThreadStage stage);
    /* Stage 1; false when a cancel ended the job while it waited. */
    bool SetUpPage();
    void JudgeMediaCheck();
    /* Stage 2: the block loop. */
    void ScanPage();
    bool ReadBlock(uint32_t length, uint32_t* end);
    void WriteBlock(uint32_t size, uint32_t effective, bool last);
    void EndOfFile(uint32_t length, uint32_t end);
    /* At debug level 3: the raw file of the side that ended takes the
     * name of its end (after the end's count). */
    void RenameRawAtEnd(bool rear);
    /* True when the page is complete. */
    bool EndOfPage(uint32_t length, uint32_t end);
    bool ContinuousPageEnd(uint32_t length, uint32_t end);
    void WriteEnd(CExtPipe* pipe, uint32_t type, int32_t message = 0);
    /* Kv9 end of page: the bytes of the block from `shift` on, `size` of
     * them, open the next page. */
    void Kv9Mark(uint32_t shift, uint32_t size);
    /* True when the page ends after this block. */
    bool EndCheck(bool good);
    /* Whether a good block of `length` bytes, valid to `end` when it ends
     * the side, fits the job (IOThreadChecks.cpp); logged when not. */
    bool SideFits(uint32_t length, uint32_t end) const;
    /* Mode 0: whether the rear read with the front ended with it, at the
     * front's `end` bytes, and holds the lines its own end reports (the
     * front is checked by SideFits). */
    bool RearFits(uint32_t end) const;
    bool HeaderFitsWindow() const;
    /* Stage 3; true when the job ends. */
    bool ReleaseAndCheck();
    void ClosingPackets(bool jobEnds);
    /* The failure path of a stage. */
    void Withdraw(IOThreadStage stage);
    void EndJob(const char* reason);
    void Packet(CExtPipe* pipe, const PipePacketHeader& h, const uint8_t* payload = nullptr);
    PipePacketHeader Header(uint32_t type) const;
    ImageInfoPayload Information() const;
    /* Front or rear pipe of the side being read (modes 6, 7). */
    CExtPipe* SidePipe() const;
    bool OnRear() const;
    void RawNames();
    void AppendRaw(const uint8_t* front, const uint8_t* rear, uint32_t size);
    int32_t TransportStatus() const;

    CScannerManagerScannerItem* item_;
    IoObject* io_;
    CScanner* model_;
    SCANPARAMETER_VER200 sp_;
    uint8_t inquiry_[kInquirySize];
    uint32_t modeClass_;
    uint32_t bytesPerLine_;
    bool adf_;
    bool sizeUnknown_;
    bool irUvNaming_;
    uint32_t pageLimit_;
    bool forwardMultifeed_;
    bool pageMode_;
    uint32_t longestLines_;   // 0: not known
    uint64_t longestBytes_;   // what a side of unknown size may take; 0: not bounded
    DuplexRules rules_;
    uint8_t tables_[128] = {};
    uint8_t window_[kWindowSize] = {};

    /* Page loop state. */
    uint32_t pageCount_ = 0;
    uint32_t eofCount_ = 0;
    bool rearSide_ = false;          // mode 7: the current side; mode 6: by the EOF count
    bool frontEnded_ = false, rearEnded_ = false;
    bool mediaCheckPassed_ = true;
    int32_t mediaCheckStatus_ = 0;
    uint32_t carryShift_ = 0, carrySize_ = 0;
    bool cancelled_ = false;         // the job is cancelled (user or I/O error)
    bool userCancel_ = false;
    bool hardwareCancel_ = false;
    int64_t remaining_ = 0;
    int64_t received_ = 0;
    int64_t frontReceived_ = 0;      // modes 4, 5: what the rear page takes
    uint64_t sideBytes_[2] = {};     // image bytes of the current front and rear side
    /* Page flags. */
    bool eop_ = false, eos_ = false, eof_ = false, blank_ = false, multifeedForwarded_ = false;
    bool pageFailed_ = false;
    int32_t rearFailure_ = 0;        // mode 0: the rear of a whole front failed with this status
    bool skewAsError_ = false;
    int32_t failStatus_ = 0;
    int32_t continuedWarning_ = 0;   // a multifeed or skew that was continued at the release
    bool started_ = false;           // a page of the job was set up
    bool ended_ = false;
};

}  // namespace ovrdrv

#endif
