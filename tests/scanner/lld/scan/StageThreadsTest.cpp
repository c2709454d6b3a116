/* The duplex stage threads on their own: packets in, packets out, through
 * real pipes. */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScanJob.h"

using namespace ovrlld;

namespace {

class StageThreads : public ::testing::Test {
protected:
    // The inquiry record and the buffer size are set after InitializeDriver, so the values the
    // threads see are the test's. The work buffer of 64 KiB is four times the scan buffer size of
    // 16 KiB.
    StageThreads() : work_(1 << 16) {
        InitializeDriver();
        std::memset(&InquiryData, 0, sizeof InquiryData);
        dwScanBufferSize = 1 << 14;
    }
    ~StageThreads() override {
        for (CExtPipe* p : pipes_) delete p;
        TerminateDriver();
    }
    // The fixture owns the pipes and deletes them at the end; a test must have joined its thread
    // by then.
    CExtPipe* Pipe() {
        pipes_.push_back(new CExtPipe(1 << 20, 1 << 21));
        return pipes_.back();
    }
    // Writes a header and its data as one packet. The end packets carry no data, so both their
    // sizes are 0.
    static void Send(CExtPipe* pipe, uint32_t type, const std::vector<uint8_t>& data = {}, bool last = false,
                     bool endJob = false) {
        PipePacketHeader h = MakePacket(type, 1);
        h.dwSize = h.dwEffectiveSize = uint32_t(data.size());
        h.blLastImagePacket = last;
        h.blEndJob = endJob;
        WritePacket(pipe, h, data.data());
    }
    // A pipe is a plain byte stream, so headers must be read in step with it: the data of an image
    // packet has to be taken out before the next header.
    static PipePacketHeader Header(CExtPipe* pipe) {
        PipePacketHeader h;
        pipe->Read(sizeof h, reinterpret_cast<uint8_t*>(&h));
        return h;
    }
    static std::vector<uint8_t> Bytes(CExtPipe* pipe, uint32_t n) {
        std::vector<uint8_t> d(n);
        pipe->Read(n, d.data());
        return d;
    }
    std::vector<uint8_t> work_;
    std::vector<CExtPipe*> pipes_;
};

}  // namespace

TEST_F(StageThreads, TheDemultiplexerSplitsInterleavedPiecesIntoTheTwoSides) {
    // Inquiry byte 158 says whether the device sends the sides exchanged; the same block must then
    // come out with front and rear swapped.
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged);
        reinterpret_cast<uint8_t*>(&InquiryData)[158] = exchanged ? 1 : 0;
        pIOPipe = Pipe();
        pDeDuplexOutputPipe = Pipe();
        pDeDuplexOutputPipeRear = Pipe();
        pIOBuffer[1] = work_.data();
        dwDeDuplexInterlaceSize = 3;
        DuplexModeThisJob = 1;
        gNewScanParameter = SCANPARAMETER{};
        /* Pieces of 3 bytes: A B A B ... where A is 1x and B is 2x. */
        std::vector<uint8_t> block;
        // Makes 4 pairs of two 3-byte pieces, 24 bytes: 0x10 0x11 0x12, 0x20 0x21 0x22, 0x13 and
        // so on. Joined again, a side counts up without a gap from 0x10 or 0x20 over 12 bytes.
        for (int pair = 0; pair < 4; ++pair)
            for (int side = 0; side < 2; ++side)
                for (int k = 0; k < 3; ++k) block.push_back(uint8_t((side + 1) * 16 + pair * 3 + k));
        Send(pIOPipe, kPacketImage, block, true);
        Send(pIOPipe, kPacketEndOfPage);
        Send(pIOPipe, kPacketEndOfScan, {}, false, true);
        // All input up to the end of the scan is already queued, so the thread can finish by
        // itself and be joined.
        std::thread t(DeDuplexThread, nullptr);
        const PipePacketHeader h = Header(pDeDuplexOutputPipe);
        EXPECT_EQ(h.dwSize, 12u);
        EXPECT_EQ(h.dwEffectiveSize, 12u);
        // The rear pipe carries bare bytes with no headers; the size in the front header counts
        // for both sides.
        const std::vector<uint8_t> front = Bytes(pDeDuplexOutputPipe, 12), rear = Bytes(pDeDuplexOutputPipeRear, 12);
        EXPECT_EQ(Header(pDeDuplexOutputPipe).dwType, kPacketEndOfPage);
        const PipePacketHeader end = Header(pDeDuplexOutputPipe);
        EXPECT_EQ(end.dwType, kPacketEndOfScan);
        EXPECT_TRUE(end.blEndJob);
        t.join();
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(front[i], uint8_t((exchanged ? 2 : 1) * 16 + i)) << i;
            EXPECT_EQ(rear[i], uint8_t((exchanged ? 1 : 2) * 16 + i)) << i;
        }
        // Only after the join, since the thread uses these pipes. The next round makes new ones,
        // so no bytes carry over.
        for (CExtPipe* p : pipes_) delete p;
        pipes_.clear();
    }
}

TEST_F(StageThreads, BothSidesOfADuplexPageEndEquallyLong) {
    /* The front chain widens each 4-byte line by 2 bytes of padding; the
     * rear side has no chain, so its stream is filled up with zeros. */
    CImageProcess_Parameter_LeftRightPadding pad = {};
    pad.dwSourceBytesPerLine = 4;
    pad.dwRightPaddingBytes = 2;
    pad.bPaddingValue = 0xAB;
    const CImageProcess_InitializeParameter stage = {kStageLeftRightPadding, &pad};
    CImageProcess chain;
    ASSERT_EQ(chain.Initialize(1, &stage), 1u);
    pImageProcessObj = &chain;
    // No rear chain: the rear bytes pass through unchanged.
    pImageProcessRearObj = nullptr;
    blDuplex = true;
    pImageInputPipe = Pipe();
    pImageInputPipeRear = Pipe();
    pImageOutputPipe = Pipe();
    pImageOutputPipeRear = Pipe();
    pImageBuffer[0] = work_.data();
    const std::vector<uint8_t> front = {1, 2, 3, 4, 5, 6, 7, 8}, rear = {9, 10, 11, 12, 13, 14, 15, 16};
    Send(pImageInputPipe, kPacketImage, front, true);
    // The rear bytes go in without a header; the front packet's 8 bytes stand for this side too.
    pImageInputPipeRear->Write(uint32_t(rear.size()), rear.data());
    Send(pImageInputPipe, kPacketEndOfPage);
    Send(pImageInputPipe, kPacketEndOfScan, {}, false, true);
    std::thread t(ImageProcesingThread, nullptr);
    const PipePacketHeader h = Header(pImageOutputPipe);
    // The 8 front bytes are 2 lines of 4, and each grows to 6, which gives 12.
    ASSERT_EQ(h.dwSize, 12u);
    EXPECT_EQ(Bytes(pImageOutputPipe, 12), (std::vector<uint8_t>{1, 2, 3, 4, 0xAB, 0xAB, 5, 6, 7, 8, 0xAB, 0xAB}));
    // The rear side is filled up at its end, not line by line, and with 0 instead of the chain's
    // 0xAB: 12 - 8 = 4 zeros.
    EXPECT_EQ(Bytes(pImageOutputPipeRear, 12), (std::vector<uint8_t>{9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0}));
    EXPECT_EQ(Header(pImageOutputPipe).dwType, kPacketEndOfPage);
    EXPECT_TRUE(Header(pImageOutputPipe).blEndJob);
    t.join();
    // The chain is a local object, so the global pointer is cleared before it is destroyed;
    // blDuplex is put back for the tests that follow.
    pImageProcessObj = nullptr;
    blDuplex = false;
}
