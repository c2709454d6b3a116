#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BrandRecord.h"
#include "InquiryData.h"
#include "NvmTestSupport.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

uint16_t Host16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t Host32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void ExpectPair(uint32_t shortStatus, uint32_t longCode) {
    EXPECT_EQ(dwStatus, shortStatus);
    EXPECT_EQ(dwStatusLong, longCode);
}

}  // namespace

TEST(BrandByteOrder, LayoutsSwapDifferentWords) {
    uint8_t raw[176];
    for (int i = 0; i < 176; ++i) raw[i] = uint8_t(i);
    raw[96] = 0x12;
    raw[97] = 0x34;

    uint8_t longRecord[176];
    std::memcpy(longRecord, raw, 176);
    SwapBrandRecord(longRecord, 176);
    EXPECT_EQ(Host16(longRecord + 96), 0x1234);
    EXPECT_EQ(Host32(longRecord + 60), 0x3C3D3E3Fu);
    EXPECT_EQ(Host16(longRecord + 166), 0xA6A7);
    EXPECT_EQ(Host32(longRecord + 168), 0xA8A9AAABu);
    EXPECT_EQ(Hex(longRecord + 12, 4), "0C0D0E0F");  // single bytes stay

    uint8_t shortRecord[160];
    std::memcpy(shortRecord, raw, 160);
    SwapBrandRecord(shortRecord, 160);
    EXPECT_EQ(Host16(shortRecord + 96), 0x3412);  // host order in this layout
    EXPECT_EQ(Hex(shortRecord + 58, 6), "3A3B3C3D3E3F");
    EXPECT_EQ(Host32(shortRecord + 64), 0x40414243u);
    EXPECT_EQ(Host16(shortRecord + 84), 0x5455);
    EXPECT_EQ(Hex(shortRecord + 128, 2), "8081");
}

TEST(BrandRecord, LayoutByModelFeatures) {
    struct Case {
        std::vector<uint32_t> features;
        uint32_t size;
    } cases[] = {{{}, 0}, {{56}, 0}, {{56, 64}, 160}, {{56, 65}, 176}, {{56, 64, 65}, 176}, {{64, 65}, 0}};
    for (const Case& c : cases) {
        FeatureScanner model(c.features);
        EXPECT_EQ(CBrandRecord(nullptr, &model).Size(), c.size);
    }
}

TEST(BrandRecord, WritesAndReadsBackThroughTheDevice) {
    struct Case {
        std::vector<uint32_t> features;
        uint32_t size;
        std::string writeBlock, readBlock, wordOnWire;
    } cases[] = {
        {{56, 65}, 176, "2A00850000F00000B000", "2800690000F00000B000", "1234"},
        {{56, 64}, 160, "2A00850000F00000A000", "2800690000F00000A000", "3412"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        vexo_emu::Scanner device(Rm140Profile());
        EmuIo io(device);
        FeatureScanner model(c.features);
        CBrandRecord brand(&io, &model);
        uint8_t record[176] = {};
        const uint32_t first = 0x01020304;
        const uint16_t vendor = 0x1234;
        std::memcpy(record, &first, 4);
        std::memcpy(record + 96, &vendor, 2);
        record[c.size - 1] = 0x5A;
        ASSERT_EQ(brand.WriteQuellNVMData(record), 1u);
        ASSERT_EQ(device.log().size(), 1u);
        EXPECT_EQ(BlockOf(device.log()[0]), c.writeBlock);
        const std::vector<uint8_t>& wire = device.log()[0].dataOut;
        ASSERT_EQ(wire.size(), c.size);
        EXPECT_EQ(Hex(wire.data(), 4), "01020304");
        EXPECT_EQ(Hex(wire.data() + 96, 2), c.wordOnWire);

        uint8_t back[176];
        std::memset(back, 0xEE, sizeof back);
        ASSERT_EQ(brand.ReadQuellNVMData(back), 1u);
        EXPECT_EQ(BlockOf(device.log().at(1)), c.readBlock);
        EXPECT_EQ(Hex(back, c.size), Hex(record, c.size));
        if (c.size < sizeof back) {
            EXPECT_EQ(back[c.size], 0xEE);  // nothing beyond the layout
        }
    }
}

TEST(BrandRecord, ModelWithoutARecordSucceedsWithoutTraffic) {
    for (const std::vector<uint32_t>& features : {std::vector<uint32_t>{}, std::vector<uint32_t>{56}}) {
        vexo_emu::Scanner device(Rm140Profile());
        EmuIo io(device);
        FeatureScanner model(features);
        CBrandRecord brand(&io, &model);
        uint8_t record[176] = {};
        EXPECT_EQ(brand.WriteQuellNVMData(record), 1u);
        EXPECT_EQ(brand.ReadQuellNVMData(record), 1u);
        EXPECT_TRUE(device.log().empty());
    }
}

TEST(BrandRecord, FailedTransferLeavesTheTransportStatus) {
    vexo_emu::Scanner device(Rm140Profile());
    device.AddFault(vexo_emu::ParseFault("check:4,44,02@op=28/69"));
    EmuIo io(device);
    FeatureScanner model{56, 65};
    uint8_t record[176];
    std::memset(record, 0xEE, sizeof record);
    ClearStatusPair();
    EXPECT_EQ(CBrandRecord(&io, &model).ReadQuellNVMData(record), 0u);
    ExpectPair(5, 3004);
    EXPECT_EQ(record[0], 0xEE);
    EXPECT_EQ(CBrandRecord(&io, &model).WriteQuellNVMData(nullptr), 0u);
    ExpectPair(151, 2005);
}

TEST(BrandRecord, FreshRecordOfTheShortLayout) {
    vexo_emu::Scanner device(Rm140Profile());
    EmuIo io(device);
    FeatureScanner model{56, 64};
    Ovr_InquiryData inquiry;
    std::memcpy(&inquiry, Rm140Profile().inquiry.data(), sizeof inquiry);
    NVMDATA nvm{};
    nvm.BornMonth = 3;
    nvm.BornDay = 14;
    nvm.BornYear = 2024;
    std::memcpy(nvm.SN, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);

    for (uint32_t link : {LINK_USB, LINK_NONE}) {
        SCOPED_TRACE(link);
        io.DeviceInfo.Info.LinkType = link;
        io.DeviceInfo.Info.Address.Usb.wVID = 1;
        io.DeviceInfo.Info.Address.Usb.wPID = 2;
        uint8_t r[176];
        std::memset(r, 0xEE, sizeof r);
        CBrandRecord(&io, &model).BuildFresh(r, nvm, inquiry);
        EXPECT_EQ(Hex(r + 12, 3), "030E18");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 25), 15), std::string("ABCDEFGHIJKLMN\0", 15));
        if (link == LINK_USB) {
            EXPECT_EQ(Host16(r + 96), 1);
            EXPECT_EQ(Host16(r + 98), 2);
            EXPECT_EQ(Host16(r + 100), 3);
        } else {
            EXPECT_EQ(Hex(r + 96, 6), "000000000000");
        }
        EXPECT_EQ(Host16(r + 102), 9);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 104), 10), std::string("Quellmark\0", 10));
        EXPECT_EQ(Host16(r + 128), 5);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 130), 16), "Rm140" + std::string(11, '\0'));
        uint8_t sum = 0;
        for (int i = 0; i < 159; ++i) sum = uint8_t(sum + r[i]);
        EXPECT_EQ(r[159], sum);
        EXPECT_EQ(r[160], 0xEE);  // the layout's 160 bytes only
    }
}

TEST(EndorserRecord, WriteSendsOffsetLengthAndBytes) {
    vexo_emu::Scanner device(Rm140Profile());
    EndorserEmuIo io(device);
    CEndorserRecord endorser(&io);
    const uint8_t minutes[2] = {0x00, 0xF0};
    ASSERT_EQ(endorser.WriteEndorserNVRAMInternal(22, 2, minutes, 0x12), 1u);
    ASSERT_EQ(device.log().size(), 1u);
    EXPECT_EQ(BlockOf(device.log()[0]), "2A00D100001200000A00");
    EXPECT_EQ(Hex(device.log()[0].dataOut.data(), device.log()[0].dataOut.size()), "000000160000000200F0");
    EXPECT_EQ(device.log()[0].status, 0);

    const uint8_t fill[56] = {};
    EXPECT_EQ(endorser.WriteEndorserNVRAMInternal(72, 56, fill, 0x14), 1u);  // up to the record's end
    EXPECT_EQ(BlockOf(device.log().at(1)), "2A00D100001400004000");
}

TEST(EndorserRecord, WriteRefusesWhatDoesNotFitTheRecord) {
    const uint8_t data[64] = {};
    struct Case {
        uint32_t offset, length;
        const void* data;
    } cases[] = {{0, 57, data}, {120, 16, data}, {129, 0, data}, {0xFFFFFFF0u, 32, data}, {10, 4, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        vexo_emu::Scanner device(Rm140Profile());
        EndorserEmuIo io(device);
        ClearStatusPair();
        EXPECT_EQ(CEndorserRecord(&io).WriteEndorserNVRAMInternal(c.offset, c.length, c.data, 0x12), 0u);
        ExpectPair(151, 2005);
        EXPECT_TRUE(device.log().empty());
    }
}

TEST(EndorserRecord, ReadConvertsTheNumbersToHostOrder) {
    vexo_emu::Scanner device(Rm140Profile());
    EndorserEmuIo io(device);
    CEndorserRecord endorser(&io);
    const uint8_t counters[] = {0, 0, 0, 5, 0, 0, 1, 0, 0x04, 0x4A, 0xA2, 0x00, 0x00, 0xF0};  // 10-23
    const uint8_t dates[] = {0, 4, 0, 2, 0x07, 0xE8, 0, 9, 0, 8, 0, 7};                      // 42-53
    const char sn[] = "ENDORSER0001";
    const uint8_t born[] = {0, 12, 0, 31, 0x07, 0xE7};                                       // 104-109
    ASSERT_EQ(endorser.WriteEndorserNVRAMInternal(10, sizeof counters, counters, 0x12), 1u);
    ASSERT_EQ(endorser.WriteEndorserNVRAMInternal(42, sizeof dates, dates, 0x14), 1u);
    ASSERT_EQ(endorser.WriteEndorserNVRAMInternal(80, sizeof sn, sn, 0x14), 1u);
    ASSERT_EQ(endorser.WriteEndorserNVRAMInternal(104, sizeof born, born, 0x14), 1u);

    uint8_t r[128];
    std::memset(r, 0xEE, sizeof r);
    ASSERT_EQ(endorser.ReadEndorserNVMData(r), 1u);
    EXPECT_EQ(BlockOf(device.log().back()), "28006900000000008000");
    EXPECT_EQ(Host32(r + 10), 5u);
    EXPECT_EQ(Host32(r + 14), 256u);
    EXPECT_EQ(Host32(r + 18), 72000000u);
    EXPECT_EQ(Host16(r + 22), 240);
    EXPECT_EQ(Host16(r + 42), 4);
    EXPECT_EQ(Host16(r + 44), 2);
    EXPECT_EQ(Host16(r + 46), 2024);
    EXPECT_EQ(Host16(r + 48), 9);
    EXPECT_EQ(Host16(r + 52), 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 80), "ENDORSER0001");
    EXPECT_EQ(Host16(r + 104), 12);
    EXPECT_EQ(Host16(r + 106), 31);
    EXPECT_EQ(Host16(r + 108), 2023);
    EXPECT_EQ(r[0], 0);
}

TEST(EndorserRecord, BaseTransportChannelTransfersNothing) {
    vexo_emu::Scanner device(Rm140Profile());
    EmuIo io(device);
    CEndorserRecord endorser(&io);
    uint8_t r[128];
    std::memset(r, 0xEE, sizeof r);
    EXPECT_EQ(endorser.ReadEndorserNVMData(r), 1u);
    for (uint8_t b : r) ASSERT_EQ(b, 0);
    const uint8_t two[2] = {1, 2};
    EXPECT_EQ(endorser.WriteEndorserNVRAMInternal(22, 2, two, 0x12), 1u);
    EXPECT_TRUE(device.log().empty());
}
