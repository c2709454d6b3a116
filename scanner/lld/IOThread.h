/* The IO thread of a scan job: prepares the device, then per page sets it
 * up, reads the image in transfers and turns the device's page events into
 * packets, releases the unit and checks the feeder. Internal to the thread's
 * two source files. */
#ifndef OVRLLD_IOTHREAD_H
#define OVRLLD_IOTHREAD_H

#include <cstdint>
#include <string>

#include "ScanJob.h"

namespace ovrlld {

/* Thrown with the stage a failure leaves: 0 preparation, 1 page set-up,
 * 2 scanning, 3 release and feeder check. */
struct IOThreadStage {
    int stage;
};

class IoThreadJob {
public:
    IoThreadJob();
    void Run();

private:
    /* Preparation and per-page device set-up. */
    void Prepare();
    void SendImprinter();
    void SendWindow();
    void SendTuneValues();
    void SendJpegTables();
    void SendStripFilterAndAreas();
    void SetUpPage();
    void ReserveAndStart();
    /* A media check failure held from the last sheet, judged now. */
    void JudgeHeldMediaCheck();

    /* Scanning: one READ per pass until the page ends. */
    void ScanPage();
    /* The outcome of a READ's long code; false when the block fails. */
    bool JudgeReadCode(uint32_t code, uint32_t& endPosition);
    void WriteImage(const uint8_t* front, const uint8_t* rear, uint32_t size, uint32_t effective, bool last);
    void WritePageEnd(uint32_t message, uint32_t messageLong);
    void WriteJpegInformation();
    PipePacketHeader FailurePacket(uint32_t status, uint32_t statusLong) const;
    void WriteFailure(uint32_t status, uint32_t statusLong);
    /* The end of a page inside a block of a continuous scan or a block with
     * several page ends; returns true when the scan goes on. */
    bool ContinuousPageEnd(uint32_t end, uint32_t length);
    void MultiplePageEnds(uint32_t code, uint32_t length);
    void ReadSkewAngle(const char* text, const char* failure);
    bool EndCheck(bool blockGood);

    /* Release of the unit, feeder check and the end-of-page packets; false
     * when the job ends. */
    bool ReleaseAndCheck();
    bool JudgeWarning(uint32_t code, const char* skewText, const char* multiText);
    /* Fails the page as a system error. */
    void FailPage();
    /* Fails a page that no remaining size cuts once it is longer than the
     * longest page of the job; true when it did. */
    bool FailOverlongPage();
    void Fail(int stage);
    void WriteMicr();

    bool Feature(uint32_t id) const;
    bool InqBit(unsigned byte, unsigned bit) const;
    void AppendRaw(const uint8_t* front, const uint8_t* rear, uint32_t size);

    SCANPARAMETER p_;
    uint32_t bytesPerLine_ = 0;
    bool adf_ = false;
    bool sizeUnknown_ = false;
    uint32_t pageLimit_ = 0;
    /* Duplex transfer of the job. */
    bool readFront_ = true, readRear_ = false;
    bool deMuxStream_ = false, separateSides_ = false, unitKept_ = false, doubled_ = false, twoSides_ = false;
    bool forwardMultiFeed_ = false;

    uint8_t adfStatus_ = 0;       // bIOThreadADFStatus
    uint32_t message_ = 0, messageLong_ = 0;  // dwIoThreadMessage and its long code
    uint8_t jpegTables_[128] = {};
    uint32_t pageCount_ = 0;
    int64_t remaining_ = 0;
    int64_t received_ = 0, frontReceived_ = 0;
    int64_t longestPage_ = 0;  // bytes of the longest page the job can have
    uint32_t carryShift_ = 0, carrySize_ = 0;
    bool heldMediaCheckFailure_ = false;
    bool micrThisPage_ = false;

    /* Page flags. */
    bool endOfPage_ = false, multiFeedForwarded_ = false, pageFailed_ = false, pageEndWritten_ = false;
    bool cancelled_ = false, ioCancel_ = false, hardwareCancel_ = false;
    uint32_t failStatus_ = 0, failLong_ = 0;
    bool skewError_ = false;
    uint32_t multipleEop_ = 0;  // the long code of a block with several page ends
    uint32_t failCode_ = 0;     // the long code of the last failed READ
    std::string reason_;
    int stage_ = 0;
    char rawFront_[64] = {}, rawRear_[64] = {};
};

}  // namespace ovrlld

#endif
