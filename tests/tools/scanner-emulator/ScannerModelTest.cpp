/*
 * Drives a Scanner through complete command exchanges, as a host would, and checks the data,
 * status, sense and lasting effects of each. Small helpers lay out command blocks and window data,
 * and the tests chain them. A scan runs in a fixed order: an accepted window, the scan command,
 * reads until a check condition marks the end of the page, a sense request that tells how much of
 * the last read was valid, then a release. Settings, pending sense, feeder and log live in the
 * Scanner, so tests build a fresh one wherever earlier commands must not matter. Scanned rasters
 * are compared with a PageSource of equal geometry.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Faults.h"
#include "PageCache.h"
#include "PageSource.h"
#include "ScannerModel.h"

using namespace vexo_emu;

namespace {

using Bytes = std::vector<uint8_t>;

const ModelProfile& Rm140() { return *FindProfile("CRm140"); }

// Bytes not named stay zero. For inquiry, sense and media check, b4 is the number of bytes the
// host will accept, so it can't exceed 255.
Block Cdb(uint8_t op, uint8_t b1 = 0, uint8_t b4 = 0) {
    Block b{};
    b[0] = op;
    b[1] = b1;
    b[4] = b4;
    return b;
}

// Both numbers go in high byte first. The length has three bytes, so 30600 becomes 00 77 88 and
// anything above 0xFFFFFF would lose its top byte.
Block Transfer(uint8_t op, uint8_t type, uint16_t qualifier, uint32_t length) {
    Block b{};
    b[0] = op;
    b[2] = type;
    b[4] = uint8_t(qualifier >> 8);
    b[5] = uint8_t(qualifier);
    b[6] = uint8_t(length >> 16);
    b[7] = uint8_t(length >> 8);
    b[8] = uint8_t(length);
    return b;
}
Block Read(uint8_t type, uint16_t qualifier, uint32_t length) { return Transfer(kRead, type, qualifier, length); }
Block Send(uint8_t type, uint16_t qualifier, uint32_t length) { return Transfer(kSend, type, qualifier, length); }

// The length in the block is taken from the data, so the two agree; a test of a record of the
// wrong size just passes a vector of that size.
ExchangeResult SendData(Scanner& s, uint8_t type, uint16_t qualifier, const Bytes& data) {
    return s.Exchange(Send(type, qualifier, uint32_t(data.size())), data);
}

// The defaults describe a window the scanner accepts: 8-bit gray at 300 dpi from the feeder, with
// a line count of 0xFFFFFF that leaves the length open. The 79 bytes are an 8-byte header and a
// descriptor of 71.
struct WindowSpec {
    uint8_t composition = 2, bits = 8, compression = 0, source = 0xC0, flags57 = 0;
    uint16_t res = 300;
    uint32_t bytesPerLine = 300, lines = 0xFFFFFF;
    uint16_t headerLength = 71;
    size_t size = 79;
};

Bytes Window(const WindowSpec& w) {
    Bytes d(w.size, 0);
    d[6] = uint8_t(w.headerLength >> 8);
    d[7] = uint8_t(w.headerLength);
    // The highest field written below is p[60], byte 68 of the data, so a shortened window must
    // stop here or the writes would run past the vector.
    if (w.size < 79) return d;
    uint8_t* p = &d[8];
    p[2] = p[4] = uint8_t(w.res >> 8);
    p[3] = p[5] = uint8_t(w.res);
    p[25] = w.composition;
    p[26] = w.bits;
    p[32] = w.compression;
    p[42] = w.source;
    // Line length and line count are each split: the low 16 bits sit together and the high byte is
    // stored further on. A line of 900 bytes gives 03 84 here and 00 in byte 59.
    p[45] = uint8_t(w.bytesPerLine >> 8);
    p[46] = uint8_t(w.bytesPerLine);
    p[59] = uint8_t(w.bytesPerLine >> 16);
    p[47] = uint8_t(w.lines >> 8);
    p[48] = uint8_t(w.lines);
    p[60] = uint8_t(w.lines >> 16);
    p[57] = w.flags57;
    return d;
}

// The length travels in the single block byte 8, which holds up to 255; the usual window sends 79.
ExchangeResult SetWindow(Scanner& s, const Bytes& window) {
    Block b = Cdb(kSetWindow);
    b[8] = uint8_t(window.size());
    return s.Exchange(b, window);
}

// The default of 22 bytes covers key, codes and the information field. Tests that need the page
// dimensions ask for 32, because those start at byte 22. Asking consumes the sense, so a caller
// that checks several fields keeps the returned copy.
Bytes RequestSense(Scanner& s, uint8_t length = 22) {
    ExchangeResult r = s.Exchange(Cdb(kRequestSense, 0, length));
    EXPECT_EQ(r.status, kStatusGood);
    return r.data;
}

uint32_t Be32(const Bytes& d, size_t at) {
    // The casts come before the shifts because a byte promotes to a signed int, and shifting 0x80
    // or more by 24 would not fit in one.
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}
uint32_t Be24(const Bytes& d, size_t at) { return uint32_t(d[at]) << 16 | uint32_t(d[at + 1]) << 8 | d[at + 2]; }

}  // namespace

TEST(ScannerEmuModel, TwoStepInquiryGivesTheProfileAnswer) {
    Scanner s(Rm140());
    ExchangeResult head = s.Exchange(Cdb(kInquiry, 0, 5));
    ASSERT_EQ(head.status, kStatusGood);
    ASSERT_EQ(head.data.size(), 5u);
    // Byte 4 counts the bytes that follow the first five: 160 + 5 = 165. The second inquiry asks
    // for exactly that total.
    EXPECT_EQ(head.data[4] + 5, int(kInquirySize));

    ExchangeResult full = s.Exchange(Cdb(kInquiry, 0, uint8_t(head.data[4] + 5)));
    ASSERT_EQ(full.status, kStatusGood);
    ASSERT_EQ(full.data, Bytes(Rm140().inquiry.begin(), Rm140().inquiry.end()));
    EXPECT_EQ(std::string(full.data.begin() + 8, full.data.begin() + 16), "VEXO    ");
    EXPECT_EQ(std::string(full.data.begin() + 16, full.data.begin() + 32), "Rm140           ");
    EXPECT_EQ(full.data[50] & 0x40, 0x40);  // buttons
    EXPECT_EQ(full.data[92], 2);            // two of them
    EXPECT_EQ(full.data[128] & 0x08, 0x08); // tagged data

    /* The device has 165 bytes: a larger allocation gets no more. */
    EXPECT_EQ(s.Exchange(Cdb(kInquiry, 0, 255)).data.size(), kInquirySize);
    EXPECT_EQ(Rm140().vendorId, 0x0638);
    EXPECT_EQ(Rm140().productId, 0x2C73);
}

TEST(ScannerEmuModel, RejectedCommandsReportTheirSense) {
    // dataIn is the length the block asks for: a rejected read is still expected to deliver that
    // many bytes, all zero. The inquiry case puts its unit number in the top three bits of byte 1,
    // hence the shift by 5.
    const struct {
        const char* name;
        Block block;
        size_t dataIn;
        uint8_t key, asc, ascq;
    } cases[] = {
        {"unknown opcode", Cdb(0xC1), 0, 5, 0x20, 0x00},
        {"unknown read type", Read(0xEE, 0x0A0D, 16), 16, 5, 0x26, 0x00},
        {"NVM read with a bad qualifier", Read(0x69, 0x1234, 128), 128, 5, 0x26, 0x00},
        {"inquiry of unit 1", Cdb(kInquiry, 1 << 5, 36), 36, 5, 0x25, 0x00},
        {"image read without a scan", Read(0x00, 0x0A0D, 100), 100, 5, 0x2C, 0x02},
        {"scan without a window", Cdb(kScan), 0, 5, 0x2C, 0x02},
        {"send of no data", Send(0xA0, 0, 0), 0, 5, 0x1A, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scanner for each case keeps a window or pending sense of one case from changing
        // the answer of the next.
        Scanner s(Rm140());
        ExchangeResult r = s.Exchange(c.block);
        EXPECT_EQ(r.status, kStatusCheckCondition);
        EXPECT_EQ(r.data, Bytes(c.dataIn, 0));  // the host still gets its transfer
        Bytes sense = RequestSense(s);
        ASSERT_EQ(sense.size(), 22u);
        EXPECT_EQ(sense[0], 0x70);
        EXPECT_EQ(sense[2], c.key);
        EXPECT_EQ(sense[12], c.asc);
        EXPECT_EQ(sense[13], c.ascq);
        EXPECT_EQ(RequestSense(s), Bytes(22, 0));  // reported once
    }
}

TEST(ScannerEmuModel, SenseIsKeptOnlyUntilTheNextCommand) {
    Scanner s(Rm140());
    EXPECT_EQ(s.Exchange(Cdb(0xC1)).status, kStatusCheckCondition);
    EXPECT_EQ(s.Exchange(Cdb(kInquiry, 0, 5)).status, kStatusGood);  // inquiry keeps it
    EXPECT_EQ(RequestSense(s)[12], 0x20);
    EXPECT_EQ(s.Exchange(Cdb(0xC1)).status, kStatusCheckCondition);
    // A successful test unit ready drops the pending sense, unlike the inquiry above. A host
    // therefore has to ask for the sense before it sends such a command, or it reads 22 zeros.
    EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusGood);
    EXPECT_EQ(RequestSense(s), Bytes(22, 0));
}

TEST(ScannerEmuModel, NvmRecordsRoundTrip) {
    Scanner s(Rm140());
    ExchangeResult r = s.Exchange(Read(0x69, 0x0A0D, 128));
    ASSERT_EQ(r.status, kStatusGood);
    ASSERT_EQ(r.data, Bytes(Rm140().nvm.begin(), Rm140().nvm.end()));
    // The string is built from a bare pointer, so the serial number at offset 46 must be followed
    // by a zero byte inside the record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.data[46])), Rm140().serial);

    Bytes record = r.data;
    record[0] = 0x00, record[1] = 0x00, record[2] = 0x01, record[3] = 0x00;  // pad scan count 256
    for (uint16_t q : {0x00, 0x02, 0x11, 0x12, 0x13, 0x14}) {
        // Gives each round a different record. Were the same bytes sent for every qualifier, a
        // write that was accepted but not stored would still read back as expected.
        record[3] = uint8_t(q);
        EXPECT_EQ(SendData(s, 0x85, q, record).status, kStatusGood) << q;
        EXPECT_EQ(s.Exchange(Read(0x69, 0x0A0D, 128)).data, record) << q;
    }
    EXPECT_EQ(SendData(s, 0x85, 0x15, record).status, kStatusCheckCondition);
    // The record has to arrive whole: 127 bytes are refused, not merged into the 128 already
    // stored.
    EXPECT_EQ(SendData(s, 0x85, 0x00, Bytes(127, 0)).status, kStatusCheckCondition);
    EXPECT_EQ(s.Exchange(Read(0x69, 0x0A0D, 128)).data, record);  // untouched by the rejects

    Bytes brand(176);
    // Since 3 and 256 share no factor, the 176 bytes all differ, and data stored at a shifted
    // position can't match.
    for (size_t i = 0; i < brand.size(); ++i) brand[i] = uint8_t(i * 3);
    EXPECT_EQ(SendData(s, 0x85, 0xF0, brand).status, kStatusGood);
    EXPECT_EQ(s.Exchange(Read(0x69, 0xF0, 176)).data, brand);
    EXPECT_EQ(s.Exchange(Read(0x69, 0xF0, 160)).data, Bytes(brand.begin(), brand.begin() + 160));

    /* Endorser record: offset 22, two bytes (block byte 8 = 10). */
    EXPECT_EQ(SendData(s, 0xD1, 0, {0, 0, 0, 0x16, 0, 0, 0, 2, 0x00, 0xF0}).status, kStatusGood);
    Bytes endorser = s.Exchange(Read(0x69, 0, 128)).data;
    // The record sent starts with a four-byte offset (0x16 = 22) and a four-byte length (2), and
    // its payload follows. Offsets count from the start of the 128-byte record.
    EXPECT_EQ(endorser[22], 0x00);
    EXPECT_EQ(endorser[23], 0xF0);
    // Two bytes at offset 127 would end at 129, one past the record, so the range check has to
    // look at offset plus length and not at the offset alone.
    EXPECT_EQ(SendData(s, 0xD1, 0, {0, 0, 0, 127, 0, 0, 0, 2, 1, 2}).status, kStatusCheckCondition);
}

TEST(ScannerEmuModel, DeviceSettingsAndTheirReadBack) {
    Scanner s(Rm140());
    /* Lamp: on, dim and off as the light status reports them. */
    const struct {
        uint8_t send;
        int status;
        uint8_t light;
    } lamp[] = {{1, kStatusGood, 1}, {5, kStatusGood, 1}, {0, kStatusGood, 0}, {7, kStatusCheckCondition, 0}};
    // The order of the cases matters, as all of them use one scanner: the refused value 7 must
    // leave the lamp as the case before it set it, which is off. The value 5 is accepted but reads
    // back as plain 1.
    for (const auto& c : lamp) {
        EXPECT_EQ(SendData(s, 0xA0, 0, {c.send}).status, c.status) << int(c.send);
        EXPECT_EQ(s.Exchange(Read(0xA0, 0x0A0D, 1)).data, Bytes{c.light}) << int(c.send);
    }

    EXPECT_EQ(SendData(s, 0xA2, 0, {0x01, 0x2C}).status, kStatusGood);  // power saving 300
    EXPECT_EQ(SendData(s, 0xA9, 0, {0x00, 0x78}).status, kStatusGood);  // power off 120
    Bytes nvm = s.Exchange(Read(0x69, 0x0A0D, 128)).data;
    // Both timers are sent with types of their own but land in the NVM record, at bytes 70 and
    // 122, so a later write of the whole record replaces them as well.
    EXPECT_EQ(Bytes(nvm.begin() + 70, nvm.begin() + 72), (Bytes{0x01, 0x2C}));
    EXPECT_EQ(Bytes(nvm.begin() + 122, nvm.begin() + 124), (Bytes{0x00, 0x78}));

    // The last five bytes are month, day, hour, minute and second. A second of 60 is accepted and
    // kept as sent, while month 13 is refused below.
    const Bytes now = {0x00, 0x00, 0x07, 0xE8, 12, 31, 23, 59, 60};
    EXPECT_EQ(SendData(s, 0xA8, 0, now).status, kStatusGood);
    EXPECT_EQ(s.dateTime(), now);
    EXPECT_EQ(SendData(s, 0xA8, 0, {0x00, 0x00, 0x07, 0xE8, 13, 1, 0, 0, 0}).status, kStatusCheckCondition);

    /* Shading data: the information tells pixels, bytes per sample, lines
     * (a multiple of three, so that three-channel data holds rows of every
     * colour), the flags and the white targets; the data is that many bytes. */
    const Bytes info = s.Exchange(Read(0x60, 0x0A0D, 32)).data;
    ASSERT_EQ(info.size(), 32u);
    // 0x13EC is 5100 pixels, at one byte per sample and 6 lines, which gives the 5100 * 6 = 30600
    // bytes read below.
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 6), (Bytes{0x13, 0xEC, 1, 6, 1, 0x01}));
    EXPECT_EQ(Bytes(info.begin() + 9, info.begin() + 15), (Bytes{0, 230, 0, 226, 0, 234}));
    const Bytes white = s.Exchange(Read(0x62, 0x0A0D, 5100 * 6)).data;
    ASSERT_EQ(white.size(), 5100u * 6);
    // The range surrounds the three white targets 230, 226 and 234 reported above, so the samples
    // may vary around them but not stray far.
    EXPECT_TRUE(std::all_of(white.begin(), white.end(), [](uint8_t v) { return v >= 224 && v < 240; }));

    /* Calibration: start, busy countdown, then the data record says done. */
    EXPECT_EQ(s.Exchange(Read(0xAD, 0x0A0D, 64)).data[25], 0);
    EXPECT_EQ(SendData(s, 0x60, 0, Bytes(4, 0)).status, kStatusGood);
    Bytes busy;
    // Each poll moves the countdown by one, so a host that polls sees 2, 1, 0 with no waiting in
    // between. Byte 25 of the data record then goes from 0 to 1.
    for (int i = 0; i < 3; ++i) busy.push_back(s.Exchange(Read(0x6D, 0x0A0D, 4)).data[0]);
    EXPECT_EQ(busy, (Bytes{2, 1, 0}));
    EXPECT_EQ(s.Exchange(Read(0xAD, 0x0A0D, 64)).data[25], 1);

    /* Host data kept by the device: tagged values by tag, learning status. */
    EXPECT_EQ(SendData(s, 0xD2, 0x4017, {1, 2, 3, 4}).status, kStatusGood);
    // Asking for more than was stored fills the rest with zeros, and a tag that was not sent reads
    // as zeros too, so the host can't tell an unset value from a zero one by its data.
    EXPECT_EQ(s.Exchange(Read(0xD2, 0x4017, 6)).data, (Bytes{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(s.Exchange(Read(0xD2, 0x4018, 2)).data, (Bytes{0, 0}));
    EXPECT_EQ(SendData(s, 0xAA, 0, {9, 8, 7}).status, kStatusGood);
    EXPECT_EQ(s.Exchange(Read(0xAA, 0, 3)).data, (Bytes{9, 8, 7}));

    EXPECT_EQ(SendData(s, 0xA4, 0, {4, 0, 0, 0, 0, 0, 0, 0}).status, kStatusGood);
    // Byte 0 of the A4 data comes back as byte 6 of this other record, not at the position where
    // it was sent.
    EXPECT_EQ(s.Exchange(Read(0xA1, 0x0A0D, 16)).data[6], 4);
}

TEST(ScannerEmuModel, ScanProfileListIsKeptAndCleared) {
    Scanner s(Rm140());
    auto info = [&s] { return s.Exchange(Read(0xA6, 0, 12)).data; };
    // The answer is three four-byte numbers: the bytes stored (0), a size of 0x1000 = 4096 that
    // stays the same throughout, and a last number that is 1 while a list is held.
    EXPECT_EQ(info(), (Bytes{0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SendData(s, 0xA6, 1, {7, 8, 9}).status, kStatusGood);
    EXPECT_EQ(info(), (Bytes{0, 0, 0, 3, 0, 0, 0x10, 0, 0, 0, 0, 1}));
    EXPECT_EQ(s.Exchange(Read(0xA6, 1, 5)).data, (Bytes{7, 8, 9, 0, 0}));
    // One byte over the capacity is refused, so a list of exactly the capacity is the longest to
    // expect.
    EXPECT_EQ(SendData(s, 0xA6, 1, Bytes(Rm140().scanProfileCapacity + 1)).status, kStatusCheckCondition);
    EXPECT_EQ(SendData(s, 0xA6, 3, {1}).status, kStatusCheckCondition);
    // Qualifier 2 clears the list: the information returns to its first state, and a read of the
    // list gives zeros again.
    EXPECT_EQ(SendData(s, 0xA6, 2, Bytes(8)).status, kStatusGood);
    EXPECT_EQ(info(), (Bytes{0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.Exchange(Read(0xA6, 1, 2)).data, Bytes(2));
}

TEST(ScannerEmuModel, FlashWritesAndReadsInConsecutivePieces) {
    Scanner s(Rm140());
    Bytes info = s.Exchange(Read(0x6A, 0x0A0D, 40)).data;
    const uint32_t size = Be32(info, 6);
    ASSERT_EQ(size, Rm140().flashSize);
    Bytes image(size);
    // The term i / 256 makes consecutive 256-byte blocks differ: byte 0 is 0 and byte 256 is 1.
    // With i * 7 alone the pattern would repeat every 256 bytes, and a piece stored a multiple of
    // 256 away would go unnoticed.
    for (size_t i = 0; i < size; ++i) image[i] = uint8_t(i * 7 + i / 256);
    const size_t cut = 10000;
    // The block carries no offset. The device keeps the position, so the second piece continues at
    // 10000 and the order of the two sends decides where they land.
    EXPECT_EQ(SendData(s, 0x86, 1, Bytes(image.begin(), image.begin() + cut)).status, kStatusGood);
    EXPECT_EQ(SendData(s, 0x86, 1, Bytes(image.begin() + cut, image.end())).status, kStatusGood);
    EXPECT_EQ(SendData(s, 0x86, 1, {1}).status, kStatusCheckCondition);  // past the end

    EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusGood);  // a new sequence starts at 0
    // Reading breaks at 8000 while writing broke at 10000, so the pieces don't line up and an
    // error at either seam shows.
    Bytes back = s.Exchange(Read(0x6B, 0x0A0D, 8000)).data;
    Bytes rest = s.Exchange(Read(0x6B, 0x0A0D, size - 8000)).data;
    back.insert(back.end(), rest.begin(), rest.end());
    EXPECT_EQ(back, image);
}

TEST(ScannerEmuModel, FeederScanDeliversPagesWithEndOfPageSense) {
    Scanner s(Rm140());
    ASSERT_EQ(SetWindow(s, Window({})).status, kStatusGood);  // gray, 300 dpi, open length, feeder
    // The open window takes its length from the sheet: 11 inches at 300 dpi are 3300 lines, or
    // 990000 bytes for the page.
    const uint32_t bpl = 300, lines = 3300;                    // one inch wide, the 11-inch sheet
    for (unsigned page = 0; page < Rm140().feederSheets; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(s.Exchange(Cdb(kMediaCheck, 0, 1)).data, Bytes{1});
        ASSERT_EQ(s.Exchange(Cdb(kReserveUnit)).status, kStatusGood);
        ASSERT_EQ(s.Exchange(Cdb(kScan)).status, kStatusGood);
        Bytes raster;
        ExchangeResult r;
        const uint32_t chunk = 65536;
        do {
            r = s.Exchange(Read(0x00, 0x0A0D, chunk));
            ASSERT_EQ(r.data.size(), chunk);
            // The read that reaches the end is padded to the full chunk, so the raster is longer
            // than the page until it is cut to size below.
            raster.insert(raster.end(), r.data.begin(), r.data.end());
        } while (r.status == kStatusGood);
        ASSERT_EQ(r.status, kStatusCheckCondition);
        Bytes sense = RequestSense(s, 32);
        ASSERT_EQ(sense.size(), 32u);
        // The top bit, absent from the 0x70 of the rejected commands, marks the information in
        // bytes 3 to 6 as valid.
        EXPECT_EQ(sense[0], 0xF0);
        EXPECT_EQ(sense[12], 0x80);
        EXPECT_EQ(sense[13], 0x04);
        const uint32_t valid = Be32(sense, 3);
        // The information is the number of page bytes in the last read. Fifteen full chunks make
        // 983040 bytes, so the sixteenth read holds 6960 and the rest is padding.
        ASSERT_EQ(raster.size() - chunk + valid, size_t(bpl) * lines);
        EXPECT_EQ(Be24(sense, 22), bpl);
        EXPECT_EQ(Be24(sense, 25), lines);
        EXPECT_EQ(Be32(sense, 28), bpl * lines);
        raster.resize(size_t(bpl) * lines);

        // Format and resolution are left at their defaults, which therefore have to match the gray
        // 300 dpi window set above. The sheet's index serves as the page number, so the pages must
        // come out in feeder order.
        PageGeometry g;
        g.bytesPerLine = bpl;
        g.lines = lines;
        PageSource expected(g, page);
        Bytes want;
        expected.Read(expected.size(), want);
        EXPECT_EQ(raster, want);
        EXPECT_EQ(s.Exchange(Read(0x00, 0x0A0D, 10)).status, kStatusCheckCondition);  // page over
        EXPECT_EQ(s.Exchange(Cdb(kReleaseUnit)).status, kStatusGood);
    }
    // Every sheet has now been fed, so the media check turns to 0 and the scan itself fails,
    // without any read.
    EXPECT_EQ(s.Exchange(Cdb(kMediaCheck, 0, 1)).data, Bytes{0});
    EXPECT_EQ(s.Exchange(Cdb(kScan)).status, kStatusCheckCondition);
    Bytes sense = RequestSense(s);
    EXPECT_EQ(sense[2], 2);
    EXPECT_EQ(sense[12], 0x80);
    EXPECT_EQ(sense[13], 0x03);  // no paper in the feeder
}

/* Sheets of their own lengths in the feeder: each page is as long as its
 * sheet (the open window scans to its end), and the document on it is as
 * much longer than its own height as the sheet is than the model's. */
TEST(ScannerEmuModel, EachSheetScansAtItsOwnLength) {
    Scanner s(Rm140());
    scangen::PageSpec document;
    document.docWidth = 0.8;
    document.docHeight = 10;  // on the model's sheets of 11 inches
    document.backing = scangen::Backing::Dark;
    document.marks = true;
    s.SetDocument(document);
    const unsigned lengths[] = {300, 1100, 2450};  // 1/100 inch
    std::vector<SheetSpec> sheets(3);
    for (size_t k = 0; k < 3; ++k) sheets[k].lengthInch100 = lengths[k];
    s.LoadFeeder(sheets);
    constexpr uint32_t kBpl = 100;  // one inch at 100 dpi
    WindowSpec w;
    w.res = 100;
    w.bytesPerLine = kBpl;
    ASSERT_EQ(SetWindow(s, Window(w)).status, kStatusGood);
    for (unsigned page = 0; page < 3; ++page) {
        SCOPED_TRACE(lengths[page]);
        ASSERT_EQ(s.Exchange(Cdb(kScan)).status, kStatusGood);
        Bytes raster;
        ExchangeResult r;
        do {
            r = s.Exchange(Read(0x00, 0x0A0D, 65536));
            raster.insert(raster.end(), r.data.begin(), r.data.end());
        } while (r.status == kStatusGood);
        const Bytes sense = RequestSense(s, 32);
        // At 100 dpi a line is 1/100 inch, so the sheet's length is also its line count. Page 0 is
        // 100 * 300 = 30000 bytes and fits in one read.
        const uint32_t lines = lengths[page];  // at 100 dpi
        EXPECT_EQ(Be24(sense, 25), lines);
        ASSERT_GE(raster.size(), size_t(kBpl) * lines);
        raster.resize(size_t(kBpl) * lines);
        PageGeometry g;
        g.bytesPerLine = kBpl;
        g.lines = lines;
        g.xres = g.yres = 100;
        scangen::PageSpec grown = document;
        // The cast is needed because the lengths are unsigned: 300 - 1100 would wrap to a huge
        // number. With it the three documents are 2, 10 and 23.5 inches high.
        grown.docHeight = 10 + (int(lengths[page]) - 1100) / 100.0;
        PageSource expected(g, page, Side::Front, grown);
        Bytes want;
        expected.Read(expected.size(), want);
        EXPECT_TRUE(raster == want);
        EXPECT_EQ(s.Exchange(Cdb(kReleaseUnit)).status, kStatusGood);
    }
}

/* The page cache: a scanner that finds its pages in the cache serves the
 * stored bytes (a byte changed in the folder shows in the scan), and serves
 * every page as it renders it; another design, window or page number is
 * another key, rendered anew. */
TEST(ScannerEmuModel, APageCacheServesTheStoredPageOfTheSameKeyOnly) {
    // The process id keeps test runs at the same time apart. The folder is emptied first because
    // the file counts below assume that it starts with nothing in it.
    const std::string dir = ::testing::TempDir() + "emu-page-cache-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    scangen::PageSpec document;
    document.docWidth = 0.8;
    document.docHeight = 2;
    document.angle = 3;
    document.backing = scangen::Backing::Dark;
    constexpr uint32_t kBpl = 100, kLines = 300;  // one by three inches at 100 dpi
    /* The front pages of a feeder of two sheets, through a scanner with the
     * cache; the resolution of the window and the design as given. */
    auto scan = [&](const std::string& design, uint16_t res, uint32_t bpl) {
        // A new scanner for each call means that pages can pass from one scan to the next through
        // the folder alone.
        Scanner s(Rm140());
        s.SetDocument(document);
        s.SetPageCache(PageCache(dir, design));
        s.LoadFeeder(std::vector<SheetSpec>(2));
        WindowSpec w;
        w.res = res;
        w.bytesPerLine = bpl;
        w.lines = kLines;
        EXPECT_EQ(SetWindow(s, Window(w)).status, kStatusGood);
        std::vector<Bytes> pages;
        for (int page = 0; page < 2; ++page) {
            EXPECT_EQ(s.Exchange(Cdb(kScan)).status, kStatusGood);
            Bytes raster;
            ExchangeResult r;
            do {
                r = s.Exchange(Read(0x00, 0x0A0D, 65536));
                raster.insert(raster.end(), r.data.begin(), r.data.end());
            } while (r.status == kStatusGood);
            // Cuts off the padding of the last read but doesn't lengthen a short raster, so a page
            // that ended early fails the comparison by its size.
            raster.resize(std::min<size_t>(raster.size(), size_t(bpl) * kLines));
            pages.push_back(raster);
            EXPECT_EQ(s.Exchange(Cdb(kReleaseUnit)).status, kStatusGood);
        }
        return pages;
    };
    auto rendered = [&](unsigned page, uint16_t res, uint32_t bpl) {
        PageGeometry g;
        g.bytesPerLine = bpl;
        g.lines = kLines;
        // The window is shorter than the sheet, so the sheet's own length must be given as well:
        // 1100 lines at 100 dpi and 1650 at 150 dpi, against 300 scanned lines.
        g.sheetLines = uint32_t(Rm140().sheetLengthInch100) * res / 100;
        g.xres = g.yres = res;
        PageSource source(g, page, Side::Front, document);
        Bytes want;
        source.Read(source.size(), want);
        return want;
    };
    const std::vector<Bytes> first = scan("a", 100, kBpl);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0] == rendered(0, 100, kBpl));
    EXPECT_TRUE(first[1] == rendered(1, 100, kBpl));
    EXPECT_FALSE(first[0] == first[1]);
    const auto files = [&] {
        std::vector<std::filesystem::path> paths;
        for (const auto& e : std::filesystem::directory_iterator(dir)) paths.push_back(e.path());
        return paths;
    };
    // One file per page: the first scan of two sheets stores two.
    ASSERT_EQ(files().size(), 2u);
    /* A pixel changed in each stored page (the last byte of a file is the
     * page's last byte): the next scan of the design shows the change. */
    for (const std::filesystem::path& f : files()) {
        // Opening for both input and output keeps the contents, so one byte is patched in place;
        // output alone would empty the file.
        std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
        io.seekg(-1, std::ios::end);
        const int last = io.get();
        // Reading the byte moved the position past it, and a file stream needs a seek between a
        // read and a write anyway.
        io.seekp(-1, std::ios::end);
        io.put(char(last ^ 0xFF));
    }
    const std::vector<Bytes> again = scan("a", 100, kBpl);
    for (int page = 0; page < 2; ++page) {
        Bytes changed = first[size_t(page)];
        changed.back() ^= 0xFF;
        EXPECT_TRUE(again[size_t(page)] == changed) << page;
    }
    /* Another design or window is not served the stored pages. */
    EXPECT_TRUE(scan("b", 100, kBpl) == first);
    const std::vector<Bytes> finer = scan("a", 150, 150);
    EXPECT_TRUE(finer[0] == rendered(0, 150, 150));
    // Design a at 100 dpi, design b, and design a at 150 dpi each add two pages. The repeated scan
    // of design a adds none, since it found its pages stored.
    EXPECT_EQ(files().size(), 6u);
    std::filesystem::remove_all(dir);
}

TEST(ScannerEmuModel, FlatbedWindowSetsThePageSizeAndFormat) {
    const struct {
        uint8_t composition, bits;
        // All three cases are 300 pixels wide: 300 / 8 rounds up to 38 bytes of line art, 300 of
        // gray and 900 of colour.
        uint32_t bytesPerLine;
        PixelFormat format;
    } cases[] = {
        {0, 1, 38, PixelFormat::LineArt},
        {2, 8, 300, PixelFormat::Gray8},
        {5, 8, 900, PixelFormat::Rgb24},
    };
    for (const auto& c : cases) {
        Scanner s(Rm140());
        WindowSpec w;
        w.composition = c.composition;
        w.bits = c.bits;
        w.bytesPerLine = c.bytesPerLine;
        w.lines = 40;
        w.source = 0x40;  // flatbed
        ASSERT_EQ(SetWindow(s, Window(w)).status, kStatusGood);
        ASSERT_EQ(s.Exchange(Cdb(kScan)).status, kStatusGood);
        // Asks for exactly the page in one read. The check condition arrives together with the
        // full data, so a host must not throw the data away because of the status.
        ExchangeResult r = s.Exchange(Read(0x00, 0x0A0D, c.bytesPerLine * 40));
        EXPECT_EQ(r.status, kStatusCheckCondition);  // the read that reaches the end
        EXPECT_EQ(Be32(RequestSense(s), 3), c.bytesPerLine * 40);
        PageGeometry g;
        g.format = c.format;
        g.bytesPerLine = c.bytesPerLine;
        g.lines = 40;
        PageSource expected(g, 0);
        Bytes want;
        expected.Read(expected.size(), want);
        EXPECT_EQ(r.data, want);
        // A flatbed scan leaves the feeder's sheets alone.
        EXPECT_EQ(s.sheetsLeft(), Rm140().feederSheets);
    }
}

TEST(ScannerEmuModel, RejectsWindowsItCannotScan) {
    // Each case starts from the default window, which the scanner accepts, so the refusal comes
    // from the change made to it. The colour case fails because 301 bytes leave one over after 100
    // whole pixels.
    auto with = [](auto change) {
        WindowSpec w;
        change(w);
        return Window(w);
    };
    const struct {
        const char* name;
        Bytes window;
        uint8_t asc;
    } cases[] = {
        {"too short", with([](WindowSpec& w) { w.size = 40; }), 0x1A},
        {"wrong descriptor length", with([](WindowSpec& w) { w.headerLength = 70; }), 0x26},
        {"YCC transfer", with([](WindowSpec& w) { w.compression = 1; }), 0x26},
        {"JPEG line art", with([](WindowSpec& w) { w.compression = 2; w.composition = 0; w.bits = 1; }), 0x26},
        {"continuous duplex", with([](WindowSpec& w) { w.flags57 = 0x14; }), 0x26},
        {"duplex and rear only", with([](WindowSpec& w) { w.flags57 = 0x18; }), 0x26},
        {"unknown composition", with([](WindowSpec& w) { w.composition = 3; }), 0x26},
        {"colour line not whole pixels", with([](WindowSpec& w) { w.composition = 5; w.bytesPerLine = 301; }), 0x26},
        {"resolution", with([](WindowSpec& w) { w.res = 2400; }), 0x26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scanner s(Rm140());
        EXPECT_EQ(SetWindow(s, c.window).status, kStatusCheckCondition);
        // A window of the wrong length reports 0x1A and a field with a bad value 0x26, so the code
        // tells which check refused it.
        EXPECT_EQ(RequestSense(s)[12], c.asc);
        EXPECT_EQ(s.Exchange(Cdb(kScan)).status, kStatusCheckCondition);  // no window kept
    }
}

/* A fault bound to a sheet counts only that sheet's blocks; an endless page
 * answers every READ GOOD, past the end of its sheet, until it is released. */
TEST(ScannerEmuModel, AnEndlessPageOfTheSecondSheet) {
    Scanner s(Rm140());
    s.AddFault(ParseFault("endless@op=28/00,sheet=2"));
    ASSERT_EQ(SetWindow(s, Window({})).status, kStatusGood);
    const size_t sheet = size_t(300) * 3300, chunk = 65536;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(s.Exchange(Cdb(kScan)).status, kStatusGood);
        size_t read = 0;
        int status = kStatusGood;
        // The limit of three sheets keeps the loop finite, as the endless page gives no status
        // that would stop it. It is reached after 46 reads.
        while (status == kStatusGood && read < 3 * sheet) {
            status = s.Exchange(Read(0x00, 0x0A0D, chunk)).status;
            read += chunk;
        }
        if (k == 0) {
            EXPECT_EQ(status, kStatusCheckCondition) << "the first sheet ends";
            // The first sheet ends on its sixteenth read, at 1048576 bytes, less than one chunk
            // past its 990000.
            EXPECT_LT(read, sheet + chunk);
        } else {
            EXPECT_EQ(status, kStatusGood) << "the second sheet goes on past three sheets' length";
        }
        EXPECT_EQ(s.Exchange(Cdb(kReleaseUnit)).status, kStatusGood);
    }
}

TEST(ScannerEmuModel, InjectedFaults) {
    {
        Scanner s(Rm140());
        // The inquiry in between doesn't count towards k, because the trigger counts blocks of
        // opcode 00 alone. The fault hits the second of those, which is the third block in the
        // log.
        s.AddFault(ParseFault("check:0,80,05@op=00,k=2"));
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusGood);
        EXPECT_EQ(s.Exchange(Cdb(kInquiry, 0, 5)).status, kStatusGood);
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusCheckCondition);
        EXPECT_EQ(RequestSense(s)[13], 0x05);
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusGood);  // fires once
        EXPECT_EQ(s.log()[2].fault, "check");
    }
    {
        Scanner s(Rm140());
        s.AddFault(ParseFault("check:3,44,03@n=1"));
        Bytes nvm(128, 0xAB);
        EXPECT_EQ(SendData(s, 0x85, 0, nvm).status, kStatusCheckCondition);
        EXPECT_EQ(s.nvm(), Rm140().nvm);  // the failed write is discarded
        // The log keeps the data the host sent even though the device dropped it, so a test can
        // still see what a failed write contained.
        EXPECT_EQ(s.log()[0].dataOut, nvm);
    }
    {
        Scanner s(Rm140());
        s.AddFault(ParseFault("short:2@op=28/69"));
        // The phases are run one by one here to look between them: after 2 of the 128 bytes the
        // scanner has moved on to the status phase, and that status is still good. The short data
        // is the host's one sign of the fault.
        s.Command(Read(0x69, 0x0A0D, 128).data(), kBlockSize);
        EXPECT_EQ(s.ReadData(128).size(), 2u);
        EXPECT_EQ(s.phase(), Phase::Status);
        EXPECT_EQ(s.ReadStatus(), kStatusGood);
    }
    {
        Scanner s(Rm140());
        s.AddFault(ParseFault("stall@n=1"));
        EXPECT_EQ(s.Exchange(Cdb(kInquiry, 0, 5)).endPhase, Phase::Stalled);
        EXPECT_EQ(s.ReadStatus(), 0xFF);  // nothing to read while halted
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).endPhase, Phase::Stalled);  // no new command either
        // The command refused during the halt leaves no entry, so the log counts blocks that were
        // taken and not attempts.
        EXPECT_EQ(s.log().size(), 1u);
        s.ClearHalt();
        EXPECT_EQ(s.Exchange(Cdb(kInquiry, 0, 5)).status, kStatusGood);
    }
    {
        Scanner s(Rm140());
        s.AddFault(ParseFault("timeout@op=12"));
        ExchangeResult r = s.Exchange(Cdb(kInquiry, 0, 5));
        EXPECT_EQ(r.endPhase, Phase::Hung);
        // -1 stands for no status received. Unlike the stall, this state needs no ClearHalt: the
        // next command block gets a normal answer.
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusGood);  // a new block recovers
    }
    {
        Scanner s(Rm140());
        s.AddFault(ParseFault("vanish@n=2"));
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusGood);
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).endPhase, Phase::Gone);
        s.Reset();
        EXPECT_FALSE(s.PluggedIn()) << "away for two seconds";
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).endPhase, Phase::Gone);  // no reset brings it back
        // The two entries are the good command and the one at which the device went away; the
        // command sent afterwards is not recorded.
        EXPECT_EQ(s.log().size(), 2u);
    }
    {
        Scanner s(Rm140());
        s.AddFault(ParseFault("vanish:0@n=1"));
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).endPhase, Phase::Gone);
        // PluggedIn changes state: it returns true once for the return of the device and false
        // after that. With zero seconds away, the first call already finds it back, and the
        // command that follows works.
        EXPECT_TRUE(s.PluggedIn());
        EXPECT_FALSE(s.PluggedIn()) << "plugged in once";
        EXPECT_EQ(s.Exchange(Cdb(kTestUnitReady)).status, kStatusGood);
    }
}

TEST(ScannerEmuModel, LogRecordsBlocksDataAndStatus) {
    Scanner s(Rm140());
    s.AddFault(ParseFault("check:5,1A,00@op=2A"));
    SendData(s, 0xA0, 0, {1});
    s.Exchange(Cdb(kInquiry, 0, 5));
    // Entries count from 1 and show the ten block bytes, then the data with its direction and
    // length, then the status. The fault part appears only on the entry that had one, and the data
    // of the failed send is listed all the same.
    EXPECT_EQ(s.FormatLog(),
              "#1 CMD 2A 00 A0 00 00 00 00 00 01 00 | OUT 1: 01 | STATUS 2 | FAULT check\n"
              "#2 CMD 12 00 00 00 05 00 00 00 00 00 | IN 5: 06 00 02 02 A0 | STATUS 0\n");
    // The send asked for lamp on, but the injected check condition kept it from taking effect.
    EXPECT_EQ(s.lamp(), 0);
}

TEST(ScannerEmuModel, ButtonReportsComeOutInOrder) {
    Scanner s(Rm140());
    EXPECT_FALSE(s.TakeButton());
    s.PushButton({1, 1, 0, 0, 0, 0, 3, 0});
    s.PushButton({0, 0, 0, 0, 0, 0, 0, 0});
    // Reports queue up and leave oldest first, one per call: byte 6 of the first push is 3, then
    // comes the all-zero report. Once both are taken, the result is empty again.
    EXPECT_EQ(s.TakeButton()->at(6), 3);
    EXPECT_EQ(s.TakeButton()->at(0), 0);
    EXPECT_FALSE(s.TakeButton());
}
