/* The command layer of the transport base: command blocks, the two-step
 * inquiry, the window and scan flags, image reads with page events, the I/O
 * bracket and the small text helpers. */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "IoObject.h"
#include "ScriptIo.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

// Shared data area for the command tests, large enough for the 0x123456-byte read. The refusal
// cases pass lengths beyond its size, so those calls must fail before touching it.
std::vector<uint8_t> g_buffer(0x123456 + 16);

}  // namespace

TEST(IoObjectCommand, EachCommandFillsItsBlockAndDataPhase) {
    // Expected blocks are written as hex, two digits a byte. In the five-argument Read, 0x69 lands
    // in byte 2, 7 in byte 3, 0x0A0D in bytes 4 and 5 and the length 0x123456 in bytes 6 to 8,
    // high byte first. The four-argument form puts its last argument in byte 3 and supplies 0x0A0D
    // itself. StartScan's two flags are bits 0x80 and 0x40 of byte 5.
    const struct {
        const char* name;
        std::function<bool(IoObject&)> run;
        const char* block;
        uint32_t readLength, writeLength;
    } cases[] = {
        {"TestUnit()", [](IoObject& io) { return io.TestUnit(); }, "00000000000000000000", 0, 0},
        {"TestUnit(3)", [](IoObject& io) { return io.TestUnit(3); }, "00000000000300000000", 0, 0},
        {"ReserveUnit", [](IoObject& io) { return io.ReserveUnit(); }, "16000000000000000000", 0, 0},
        {"ReleaseUnit(2)", [](IoObject& io) { return io.ReleaseUnit(2); }, "17000000000200000000", 0, 0},
        {"StartScan(1,0)", [](IoObject& io) { return io.StartScan(true, false); }, "1B000000008000000000", 0, 0},
        {"StartScan(1,1)", [](IoObject& io) { return io.StartScan(true, true); }, "1B00000000C000000000", 0, 0},
        {"StartScan(0,1)", [](IoObject& io) { return io.StartScan(false, true); }, "1B000000004000000000", 0, 0},
        {"MediaCheck", [](IoObject& io) { return io.MediaCheck(5, 36, g_buffer.data()); }, "08000005240000000000",
         36, 0},
        {"SetWindow", [](IoObject& io) { return io.SetWindow(g_buffer.data(), 79); }, "24000000000000004F00", 0,
         79},
        {"Read 5 args", [](IoObject& io) { return io.Read(g_buffer.data(), 0x123456, 0x69, 0x0A0D, 7); },
         "280069070A0D12345600", 0x123456, 0},
        {"Read 4 args", [](IoObject& io) { return io.Read(g_buffer.data(), 128, 0x69, 0); },
         "280069000A0D00008000", 128, 0},
        {"Send", [](IoObject& io) { return io.Send(g_buffer.data(), 2, 0xA2, 0x0102); }, "2A00A200010200000200",
         0, 2},
        {"ObjectPosition(0x0F)", [](IoObject& io) { return io.ObjectPosition(0x0F); }, "31070000000000000000", 0,
         0},
        {"RequestSense", [](IoObject& io) { return io.RequestSense(); }, "03000000160000000000", 22, 0},
    };
    for (const auto& c : cases) {
        // A new object for each case keeps the sent list at one entry, so sent[0] belongs to the
        // command under test.
        ScriptIo io;
        // The reply has to be queued before the command runs, because the scripted link answers
        // from its queue.
        io.Good();
        EXPECT_TRUE(c.run(io)) << c.name;
        ASSERT_EQ(io.sent.size(), 1u) << c.name;
        EXPECT_EQ(io.sent[0].block, c.block) << c.name;
        EXPECT_EQ(io.sent[0].readLength, c.readLength) << c.name;
        EXPECT_EQ(io.sent[0].writeLength, c.writeLength) << c.name;
    }
    // These templates are class-wide, not per object, so they are checked after the whole table
    // has run to show that the commands left them intact.
    EXPECT_EQ(Hex(IoObject::bReadNVMCommand, 10), "280069000A0D00008000");
    EXPECT_EQ(Hex(IoObject::bInquiryCommand, 10), "12000000600000000000");
}

// The second Read differs from the first in all its block fields, with a Send between them. A byte
// left from the first call, such as its 9 in byte 3 or its F0 in byte 5, would show up in the
// third block.
TEST(IoObjectCommand, TemplatesAreRefilledOnEveryUse) {
    ScriptIo io;
    for (int i = 0; i < 3; ++i) io.Good();
    ASSERT_TRUE(io.Read(g_buffer.data(), 4, 0x69, 0x00F0, 9));
    ASSERT_TRUE(io.Send(g_buffer.data(), 1, 0xA0, 0));
    ASSERT_TRUE(io.Read(g_buffer.data(), 2, 0xAD, 4, 0));
    EXPECT_EQ(io.sent[2].block, "2800AD000004000002" "00");
    EXPECT_EQ(io.sent[1].block, "2A00A000000000000100");
}

TEST(IoObjectCommand, OversizedOrMissingBuffersAreRefusedBeforeAnyTransfer) {
    // Each value is just past what its field can hold. A length of 0x1000000 cut to three bytes
    // would become 0, as would 256 cut to one byte, and unit 8 shifted left by 5 no longer fits in
    // byte 1.
    const struct {
        const char* name;
        std::function<bool(IoObject&)> run;
    } cases[] = {
        {"Read above 24 bits", [](IoObject& io) { return io.Read(g_buffer.data(), 0x1000000, 0, 0x0A0D, 0); }},
        {"Send above 24 bits", [](IoObject& io) { return io.Send(g_buffer.data(), 0x1000000, 0x85, 0); }},
        {"Read without buffer", [](IoObject& io) { return io.Read(nullptr, 4, 0x69, 0); }},
        {"MediaCheck above a byte", [](IoObject& io) { return io.MediaCheck(0, 256, g_buffer.data()); }},
        {"Inquiry length 0", [](IoObject& io) { return io.Inquiry(g_buffer.data(), 0); }},
        {"Inquiry length 256", [](IoObject& io) { return io.Inquiry(g_buffer.data(), 256); }},
        {"Inquiry unit 8", [](IoObject& io) { return io.Inquiry(g_buffer.data(), 96, 8); }},
    };
    for (const auto& c : cases) {
        ScriptIo io;
        EXPECT_FALSE(c.run(io)) << c.name;
        EXPECT_EQ(io.dwErrorCode, 2005u) << c.name;
        // The empty list is the important check: error 2005 has to be raised before the link is
        // used, not after a transfer has begun.
        EXPECT_TRUE(io.sent.empty()) << c.name;
    }
}

TEST(IoObjectInquiry, ReadsTheHeadThenTheAnnouncedLengthBoundedByTheBuffer) {
    // The second request is the smaller of byte4 + 5 and the caller's length. So 160 gives 165,
    // cut to 96; 91 gives 96, below 255; 251 gives 256, cut to 200, where 8-bit arithmetic would
    // have produced 0; and 0 leaves just the 5 head bytes.
    const struct {
        uint8_t byte4;
        uint32_t length;
        uint8_t unit;
        uint8_t secondLength;
    } cases[] = {
        {160, 96, 0, 96},    // device has more than asked
        {91, 255, 2, 96},    // device has less
        {251, 200, 0, 200},  // 251 + 5 does not wrap to 0
        {0, 96, 7, 5},
    };
    for (const auto& c : cases) {
        ScriptIo io;
        std::vector<uint8_t> answer(255);
        // Apart from byte 4, every byte equals its own index, so a shifted copy is noticed.
        for (size_t i = 0; i < answer.size(); ++i) answer[i] = uint8_t(i);
        answer[4] = c.byte4;
        io.Good(answer);
        io.Good(answer);
        // Eight extra bytes lie behind the length passed to Inquiry and must keep their 0xEE fill.
        std::vector<uint8_t> buffer(c.length + 8, 0xEE);
        ASSERT_TRUE(io.Inquiry(buffer.data(), c.length, c.unit)) << int(c.byte4);
        ASSERT_EQ(io.sent.size(), 2u);
        char first[32], second[32];
        // The unit moves to the top three bits of byte 1, so unit 2 gives 40 and unit 7 gives E0.
        std::snprintf(first, sizeof first, "12%02X0000050000000000", unsigned(c.unit << 5) & 0xFF);
        std::snprintf(second, sizeof second, "12%02X0000%02X0000000000", unsigned(c.unit << 5) & 0xFF,
                      unsigned(c.secondLength));
        EXPECT_EQ(io.sent[0].block, first);
        EXPECT_EQ(io.sent[1].block, second);
        EXPECT_EQ(io.sent[1].readLength, c.secondLength);
        EXPECT_EQ(buffer[4], c.byte4);
        EXPECT_EQ(buffer[c.secondLength - 1], answer[c.secondLength - 1]);
        // Starting at the second length rather than the buffer length also shows that Inquiry
        // leaves the unanswered rest of the caller's buffer unchanged. It does not clear it.
        for (size_t i = c.secondLength; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "written at " << i;
    }
}

// The head is 5 bytes but the caller has room for 3, so the head cannot be read straight into the
// caller's buffer. The second request is limited to 3 as well, and the four bytes after the buffer
// keep their fill.
TEST(IoObjectInquiry, ABufferShorterThanTheHeadIsNotOverrun) {
    ScriptIo io;
    io.Good({6, 0, 2, 2, 160});
    io.Good({6, 0, 2});
    uint8_t buffer[3 + 4];
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_TRUE(io.Inquiry(buffer, 3));
    EXPECT_EQ(io.sent[1].readLength, 3u);
    EXPECT_EQ(Hex(buffer, sizeof buffer), "060002EEEEEEEE");
}

// The longer sense needs two conditions at once: a window with the extended value in byte 40 and a
// scan that started successfully. ReleaseUnit ends the second one, and the length drops back from
// 32 to 22.
TEST(IoObjectSense, RequestSenseAsksFor32BytesOnlyInExtendedModeWhileScanning) {
    std::vector<uint8_t> window(80, 0);
    window[40] = 2;
    ScriptIo io;
    for (int i = 0; i < 8; ++i) io.Good();
    io.RequestSense();                              // 22
    io.SetWindow(window.data(), uint32_t(window.size()));
    io.RequestSense();                              // 22: no scan yet
    io.StartScan(true, false);
    io.RequestSense();                              // 32
    io.ReleaseUnit(0);
    io.RequestSense();                              // 22 again
    // Sense requests sit at the even positions; SetWindow, StartScan and ReleaseUnit take 1, 3 and
    // 5.
    const std::vector<uint32_t> lengths = {io.sent[0].readLength, io.sent[2].readLength, io.sent[4].readLength,
                                           io.sent[6].readLength};
    EXPECT_EQ(lengths, (std::vector<uint32_t>{22, 22, 32, 22}));
    EXPECT_EQ(io.sent[4].block, "03000000200000000000");

    ScriptIo failed;
    failed.Good();
    // The window is accepted here but the scan start gets a check condition, which separates the
    // effect of the window from that of the scanning state.
    failed.Check(SenseOf(2, 0x80, 0x03));
    failed.Good();
    failed.SetWindow(window.data(), uint32_t(window.size()));
    EXPECT_FALSE(failed.StartScan(true, false));
    failed.RequestSense();
    EXPECT_EQ(failed.sent.back().readLength, 22u) << "a failed scan start is not scanning";
}

TEST(IoObjectWindow, WindowBytesSetExtendedSenseAndMultiFeedDetection) {
    // A window byte counts only if the length covers it: byte 40 needs at least 41 bytes and byte
    // 65 at least 66. In byte 40 the values 2 and 3 select extended sense and 1 does not. In byte
    // 65 just bit 0x40 matters, which is why 0xBF, every other bit set, gives false.
    const struct {
        uint32_t length;
        uint8_t byte40, byte65;
        bool extended, multiFeed;
    } cases[] = {
        {39, 2, 0x40, false, false}, {40, 2, 0x40, false, false}, {41, 2, 0, true, false},
        {41, 3, 0, true, false},     {41, 1, 0, false, false},    {65, 3, 0x40, true, false},
        {66, 0, 0x40, false, true},  {66, 0, 0xBF, false, false}, {79, 3, 0x40, true, true},
    };
    for (const auto& c : cases) {
        // The array holds 80 bytes whatever length is passed, so the short cases really have the
        // values in memory and still must not act on them.
        std::vector<uint8_t> window(80, 0);
        window[40] = c.byte40;
        window[65] = c.byte65;
        ScriptIo io;
        io.Good();
        // Both flags start as true, so an expected false proves that SetWindow clears them rather
        // than leaving them as they were.
        io.blExtendedSense = io.blMultiFeedDetection = true;
        ASSERT_TRUE(io.SetWindow(window.data(), c.length));
        EXPECT_EQ(io.blExtendedSense, c.extended) << c.length << " " << int(c.byte40);
        EXPECT_EQ(io.blMultiFeedDetection, c.multiFeed) << c.length << " " << int(c.byte65);
        EXPECT_TRUE(io.blFirstImageReadPending);
    }
}

// The multi-feed code arrives on a transfer that precedes the image data. FilterAfterIo turns that
// transfer into a success, clears the error and remembers the event. The first read of data type 0
// then reports 3101 and uses the event up.
TEST(IoObjectMultiFeed, AnEventBeforeTheFirstImageReadFailsThatRead) {
    std::vector<uint8_t> window(79, 0);
    // Bit 0x40 of byte 65 switches detection on, and the length of 79 covers that byte.
    window[65] = 0x40;
    ScriptIo io;
    io.Good();
    ASSERT_TRUE(io.SetWindow(window.data(), 79));
    // Sets the state a transfer leaves behind when it ends with the multi-feed code.
    io.dwErrorCode = 3101;
    bool flag = false;
    io.FilterAfterIo(nullptr, nullptr, 0, 0, flag);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(io.blMultiFeedEvent);
    EXPECT_EQ(io.dwErrorCode, 0u);

    // Both reads have a good reply waiting, so the failure of the second one comes from the
    // remembered event and not from the link.
    io.Good();
    io.Good();
    uint8_t buffer[16];
    EXPECT_TRUE(io.Read(buffer, 16, 0x69, 0)) << "other data types leave the event alone";
    EXPECT_FALSE(io.Read(buffer, 16, 0x00, 0));
    EXPECT_EQ(io.dwErrorCode, 3101u);
    EXPECT_FALSE(io.blMultiFeedEvent);
    EXPECT_FALSE(io.blFirstImageReadPending);
}

TEST(IoObjectReadImage, PageEventsOfBothSidesFoldIntoOneResult) {
    // One side's scripted reply. An asc of 0xFF is a marker used by this test, not a sense code:
    // it selects the aborted-command reply. An empty {} means a good reply.
    struct Side {
        uint8_t asc, ascq;  // 0, 0: the read succeeds
        uint32_t eop;
    };
    // How the sides combine: an end of page shortens outLength to its size, capped at the 1000
    // requested, so 5000 stays 1000. With both sides read, the rear's size is not used: front good
    // and rear 20 still gives 1000. After a front multi-feed the rear is read just when detection
    // is on; otherwise reads stays 1 and outLength becomes 0. A jam on either side, or a read
    // abort on the rear, also gives 0.
    const struct {
        const char* name;
        bool front, rear;
        Side f, r;
        bool detection, endorser;
        bool ret;
        uint32_t code, outLength;
        size_t reads;
    } cases[] = {
        {"both good", true, true, {0, 0, 0}, {0, 0, 0}, false, false, true, 0, 1000, 2},
        {"front EOP 100", true, true, {0x80, 0x04, 100}, {0, 0, 0}, false, false, false, 2022, 100, 2},
        {"rear EOP only, rear alone", false, true, {}, {0x80, 0x04, 300}, false, false, false, 2022, 300, 1},
        {"EOP size above the transfer", true, false, {0x80, 0x04, 5000}, {}, false, false, false, 2022, 1000, 1},
        {"start of page", true, false, {0x80, 0x0A, 7}, {}, false, false, false, 2022, 7, 1},
        {"EOP and multi-feed, detection on", true, true, {0x80, 0x15, 10}, {0x80, 0x04, 10}, true, false, false,
         2027, 10, 2},
        {"EOP and multi-feed, detection off", true, true, {0x80, 0x15, 10}, {}, false, false, false, 2027, 0, 1},
        {"rear EOP and multi-feed sets no multi-feed mark", true, true, {0, 0, 0}, {0x80, 0x15, 20}, true, false,
         false, 2022, 1000, 2},
        {"multi-feed, detection on", true, true, {0x80, 0x05, 0}, {0, 0, 0}, true, false, false, 3101, 1000, 2},
        {"multi-feed, detection off", true, true, {0x80, 0x05, 0}, {}, false, false, false, 3101, 0, 1},
        {"rear multi-feed, detection on", true, true, {0, 0, 0}, {0x80, 0x05, 0}, true, false, false, 3101, 1000,
         2},
        {"front read abort without endorser", true, true, {0xFF, 0x0B, 0}, {}, false, false, false, 2010, 0, 1},
        {"front read abort with endorser", true, true, {0xFF, 0x0B, 0}, {0, 0, 0}, false, true, false, 2010, 1000,
         2},
        {"rear read abort is bad", true, true, {0, 0, 0}, {0xFF, 0x0B, 0}, false, true, false, 2010, 0, 2},
        {"multiple EOP on the front", true, true, {0x80, 0x0C, 0}, {0, 0, 0}, false, false, false, 64003, 1000, 2},
        {"multiple SOP and EOP on the rear", true, true, {0, 0, 0}, {0x80, 0x0B, 0}, false, false, false, 64002,
         1000, 2},
        {"paper jam", true, true, {0x80, 0x01, 0}, {}, false, false, false, 2013, 0, 1},
        {"rear jam", true, true, {0, 0, 0}, {0x80, 0x09, 0}, false, false, false, 2013, 0, 2},
    };
    for (const auto& c : cases) {
        ScriptIo io;
        io.blMultiFeedDetection = c.detection;
        io.blEndorserReadAbort = c.endorser;
        auto script = [&io](const Side& s) {
            if (s.asc == 0xFF) io.Check(SenseOf(11, 0, 0));  // aborted command: 2010
            else if (s.asc) io.Check(SenseOf(0, s.asc, s.ascq, s.eop));
            else io.Good();
        };
        // Replies are queued front first because ReadImage reads the front before the rear. Where
        // the front ends the call early, the rear's reply simply stays in the queue.
        if (c.front) script(c.f);
        if (c.rear) script(c.r);
        std::vector<uint8_t> front(1000), rear(1000);
        // A value that no case expects, so a result of 0 must have been written by the call.
        uint32_t outLength = 12345;
        const bool ret = io.ReadImage(c.front ? front.data() : nullptr, c.rear ? rear.data() : nullptr, 1000, 0,
                                      &outLength);
        EXPECT_EQ(ret, c.ret) << c.name;
        if (!c.ret) {
            EXPECT_EQ(io.dwErrorCode, c.code) << c.name;
        }
        EXPECT_EQ(outLength, c.outLength) << c.name;
        size_t reads = 0;
        // Counts blocks with opcode 28. The number shows whether the rear side was still read
        // after the front's result.
        for (const auto& s : io.sent) reads += s.block.compare(0, 4, "2800") == 0;
        EXPECT_EQ(reads, c.reads) << c.name;
        // 1000 is 0x3E8, and byte 2 is 0, the image data type.
        EXPECT_EQ(io.sent.at(0).block, "280000000A0D0003E800") << c.name;
    }
}

TEST(IoObjectReadImage, NoBuffersReadNothingAndSucceed) {
    ScriptIo io;
    uint32_t outLength = 0;
    EXPECT_TRUE(io.ReadImage(nullptr, nullptr, 4096, 0, &outLength));
    // With nothing to read, the requested size is still reported back as the output length.
    EXPECT_EQ(outLength, 4096u);
    EXPECT_TRUE(io.sent.empty());
}

TEST(IoObjectLock, AFailedCheckReopensTheDeviceOnce) {
    // The checks and opens lists hold the scripted answers of the link's device check and of its
    // open. A good first check means no initialization; a failed one leads to exactly one, whether
    // or not the device recovers.
    const struct {
        const char* name;
        std::deque<bool> checks, opens;
        bool ret;
        int initializations;
    } cases[] = {
        {"device answers", {true}, {true}, true, 0},
        {"re-opened device answers", {false, true}, {true}, true, 1},
        {"re-open fails", {false}, {false}, false, 1},
        {"re-opened device still fails its check", {false}, {true}, false, 1},
    };
    for (const auto& c : cases) {
        ScriptIo io;
        // A recognisable value in the device record. It must survive the re-open, which relies on
        // the record to find the same device.
        io.DeviceInfo.Info.Address.Usb.wVID = 0x0638;
        io.checks = c.checks;
        io.opens = c.opens;
        // An old error code, present before the lock, which a successful IoLockStart has to clear.
        io.dwErrorCode = 2023;
        EXPECT_EQ(io.IoLockStart(), c.ret) << c.name;
        EXPECT_EQ(io.initializations, c.initializations) << c.name;
        EXPECT_EQ(io.DeviceInfo.Info.Address.Usb.wVID, 0x0638) << c.name << ": the kept record is re-used";
        if (c.ret) {
            EXPECT_EQ(io.dwErrorCode, 0u) << c.name;
        }
    }
}

TEST(IoObjectHelpers, LockNameKeepsLettersAndDigits) {
    char name[64];
    IoObject::GetLockName("ab-12:C", name, sizeof name);
    EXPECT_STREQ(name, "Global\\OvrDrv2006ACCESSab12C");
    // The size includes the terminator: the 23-character prefix and "usb0x0" make 29 characters,
    // which with the terminator fills the 30 bytes.
    IoObject::GetLockName("usb:0x0638:0x2C73:\xC3\xA9", name, 30);
    EXPECT_STREQ(name, "Global\\OvrDrv2006ACCESSusb0x0");
}

TEST(IoObjectHelpers, CheckAndFixStringClearsOnlyUnterminatedText) {
    char text[9] = "ABCDEFGH";
    // No terminator lies within the first 8 bytes, so the whole field is zeroed rather than cut
    // short.
    IoObject::CheckAndFixString(text, 8);
    EXPECT_EQ(std::string(text, 8), std::string(8, '\0'));
    char kept[9] = "ABC\0EFGH";
    IoObject::CheckAndFixString(kept, 8);
    // The explicit length makes the comparison include the bytes after the terminator, which have
    // to stay as they were.
    EXPECT_EQ(std::string(kept, 8), std::string("ABC\0EFGH", 8));
    char untouched[4] = {'x', 'y', 'z', 'w'};
    // With length 0 there is no byte to inspect, and nothing may be written.
    IoObject::CheckAndFixString(untouched, 0);
    EXPECT_EQ(std::string(untouched, 4), "xyzw");
}

TEST(IoObjectHelpers, ConstructionState) {
    ScriptIo io;
    EXPECT_STREQ(io.szPortType, "Unknown");
    EXPECT_STREQ(io.szPortAddress, "Unknown");
    EXPECT_EQ(io.dwInputTimeout, 0u);
    io.SetTimeout(500, 700);
    EXPECT_EQ(io.dwInputTimeout, 500u);
    EXPECT_EQ(io.dwOutputTimeout, 700u);
    uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_TRUE(io.ImprinterSend(0x46, 4, data)) << "the base link sends nothing";
    EXPECT_TRUE(io.sent.empty());
}
