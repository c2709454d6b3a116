#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "Faults.h"
#include "InquiryData.h"
#include "NvmRecord.h"
#include "NvmTestSupport.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

using Nvm = std::array<uint8_t, 128>;

/* The emulated Rm140 with a transport, a model object and the NVM operations. */
struct Bench {
    explicit Bench(std::vector<uint32_t> features = {}, vexo_emu::ModelProfile profile = Rm140Profile())
        : device(profile), io(device), model(features) {
        std::memcpy(&inquiry, profile.inquiry.data(), sizeof inquiry);
        dev.io = &io;
        dev.scanner = &model;
        dev.inquiry = &inquiry;
        dev.endorserInquiry = endorserInquiry;
        ClearStatusPair();
    }
    CNvmRecord Nvm() { return CNvmRecord(dev); }
    const std::vector<vexo_emu::LogEntry>& log() const { return device.log(); }
    std::string Block(size_t n) const { return BlockOf(log().at(n)); }
    std::string Out(size_t n) const { return Hex(log().at(n).dataOut.data(), log().at(n).dataOut.size()); }

    vexo_emu::Scanner device;
    EndorserEmuIo io;
    FeatureScanner model;
    Ovr_InquiryData inquiry;
    uint8_t endorserInquiry[96] = {};
    NvmDevice dev;
};

std::string HexOf(const Nvm& n) { return Hex(n.data(), n.size()); }

/* Commands that sent data to the device. */
size_t Writes(const Bench& b) {
    return std::count_if(b.log().begin(), b.log().end(), [](const vexo_emu::LogEntry& e) { return e.block[0] == 0x2A; });
}

void ExpectPair(uint32_t shortStatus, uint32_t longCode) {
    EXPECT_EQ(dwStatus, shortStatus);
    EXPECT_EQ(dwStatusLong, longCode);
}

/* A failed NVM read (3004) and a failed NVM write (2024, "Write NVRAM error"). */
vexo_emu::Fault ReadFault() { return vexo_emu::ParseFault("check:4,44,02@op=28/69"); }
vexo_emu::Fault WriteFault(int k) { return vexo_emu::ParseFault("check:4,44,03@op=2A/85,k=" + std::to_string(k)); }

}  // namespace

TEST(NvmByteOrder, SwapsTheNumberFieldsAndNothingElse) {
    uint8_t raw[128];
    for (int i = 0; i < 128; ++i) raw[i] = uint8_t(i);
    NVMDATA record;
    std::memcpy(&record, raw, sizeof record);
    SwapNvmRecord(record);
    const uint8_t* swapped = reinterpret_cast<const uint8_t*>(&record);

    uint8_t expected[128];
    std::memcpy(expected, raw, sizeof expected);
    auto reverse = [&](int at, int width) { std::reverse(expected + at, expected + at + width); };
    for (int at : {0, 4, 8, 12, 73, 77, 81}) reverse(at, 4);
    for (int at = 16; at <= 42; at += 2) reverse(at, 2);
    reverse(70, 2);
    reverse(122, 2);
    EXPECT_EQ(Hex(swapped, 128), Hex(expected, 128));

    SwapNvmRecord(record);
    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(&record), 128), Hex(raw, 128));
}

TEST(NvmRead, ReadsTheDeviceRecordInHostOrder) {
    vexo_emu::ModelProfile profile = Rm140Profile();
    const uint8_t head[] = {0x00, 0x00, 0x01, 0x00};
    std::memcpy(profile.nvm.data(), head, 4);
    PutBE16(&profile.nvm[16], 0xFFFE);
    const uint8_t printOut[] = {1, 2, 3, 4};
    std::memcpy(&profile.nvm[124], printOut, 4);
    Bench b({}, profile);

    NVMDATA r;
    std::memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(b.Nvm().ReadNVMData(&r), 1u);
    ASSERT_EQ(b.log().size(), 1u);
    EXPECT_EQ(b.Block(0), "280069000A0D00008000");
    EXPECT_EQ(+r.PadScanCount, 256u);
    EXPECT_EQ(+r.ADFSingleModeScanCount, 120u);
    EXPECT_EQ(+r.FlatbedScanCount, 35u);
    EXPECT_EQ(+r.LeadingEdgeFlatbed, -2);
    EXPECT_EQ(+r.BornMonth, 3);
    EXPECT_EQ(+r.BornDay, 14);
    EXPECT_EQ(+r.BornYear, 2024);
    EXPECT_EQ(+r.FirstScanMonth, 4);
    EXPECT_EQ(+r.VerticalMagnification, 1000);
    EXPECT_EQ(+r.CCDType, 1);
    EXPECT_STREQ(r.SN, "RM140EMU0001");
    EXPECT_EQ(+r.PowerSavingTime, 15);
    EXPECT_EQ(+r.RollerCount, 120u);
    EXPECT_EQ(+r.MultifeedCount, 2u);
    EXPECT_EQ(+r.JamCount, 1u);
    EXPECT_STREQ(r.FormalName, "Rm140");
    EXPECT_EQ(+r.ButtonNumber, 2);
    EXPECT_EQ(+r.PowerOffTime, 240);
    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(&r) + 124, 4), "01020304");  // passed through
}

TEST(NvmRead, FailureLeavesTheTransportStatusAndAClearedRecord) {
    Bench b;
    b.device.AddFault(ReadFault());
    NVMDATA r;
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_EQ(b.Nvm().ReadNVMData(&r), 0u);
    ExpectPair(5, 3004);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i) ASSERT_EQ(raw[i], 0) << i;

    ClearStatusPair();
    NVMDATA kept;
    std::memset(&kept, 0xEE, sizeof kept);
    EXPECT_EQ(b.Nvm().ReadNVMDataInternal(&kept), 1u);  // the fault hit once
    EXPECT_EQ(CNvmRecord(NvmDevice{}).ReadNVMDataInternal(&kept), 0u);
    ExpectPair(250, 2023);
}

TEST(NvmRead, EndorserThatKeepsThePowerOffTimeReportsItsOwn) {
    for (uint8_t options : {uint8_t(0x10), uint8_t(0x00)}) {
        SCOPED_TRACE(int(options));
        Bench b;
        b.dev.endorserPresent = true;
        b.endorserInquiry[42] = options;
        const uint16_t minutes = 90;
        ASSERT_EQ(b.Nvm().SetNVRAMValue(&minutes, 2, 17), 1u);
        NVMDATA r;
        ASSERT_EQ(b.Nvm().ReadNVMData(&r), 1u);
        if (options) {
            EXPECT_EQ(+r.PowerOffTime, 90);
            ASSERT_EQ(b.log().size(), 3u);
            EXPECT_EQ(b.Block(2), "28006900000000008000");
        } else {
            EXPECT_EQ(+r.PowerOffTime, 240);
            EXPECT_EQ(b.log().size(), 2u);
        }
    }
}

TEST(NvmWrite, QualifierByModelAndBigEndianRecordOnTheWire) {
    struct Case {
        std::vector<uint32_t> features;
        std::string block;
    } cases[] = {
        {{}, "2A008500000000008000"},
        {{19}, "2A008500000000008000"},
        {{8}, "2A008500000200008000"},
        {{8, 19}, "2A008500000200008000"},
    };
    for (const Case& c : cases) {
        Bench b(c.features);
        NVMDATA r{};
        r.PadScanCount = 0x01020304;
        r.SideEdgeFlatbed = -2;
        r.PowerOffTime = 0x1E0;
        std::memcpy(r.SN, "SN", 2);
        ASSERT_EQ(b.Nvm().WriteNVMData(&r), 1u);
        ASSERT_EQ(b.log().size(), 1u);
        EXPECT_EQ(b.Block(0), c.block);
        const std::vector<uint8_t>& wire = b.log()[0].dataOut;
        ASSERT_EQ(wire.size(), 128u);
        EXPECT_EQ(Hex(wire.data(), 4), "01020304");
        EXPECT_EQ(Hex(wire.data() + 18, 2), "FFFE");
        EXPECT_EQ(Hex(wire.data() + 46, 3), "534E00");
        EXPECT_EQ(Hex(wire.data() + 122, 2), "01E0");
        EXPECT_TRUE(std::equal(wire.begin(), wire.end(), b.device.nvm().begin()));
    }

    Bench b;
    NVMDATA r{};
    ASSERT_EQ(b.Nvm().WriteNVMDataWithQualifier(&r, 0x13), 1u);
    EXPECT_EQ(b.Block(0), "2A008500001300008000");
    b.device.AddFault(WriteFault(1));
    EXPECT_EQ(b.Nvm().WriteNVMData(&r), 0u);
    ExpectPair(109, 2024);
}

TEST(NvmSetValue, ReadCopyWriteTagsChangeOnlyTheirField) {
    struct Case {
        uint16_t tag;
        std::vector<uint8_t> buffer;  // host order
        size_t offset;
        std::vector<uint8_t> wire;    // what the device then holds there
        uint8_t qualifier;
    } cases[] = {
        {1, {'N', 'e', 'w', 0}, 102, {'N', 'e', 'w', 0}, 0x13},
        {2, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}, 86, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}, 0x13},
        {7, {5, 0, 6, 0, 0xE9, 0x07}, 34, {0, 5, 0, 6, 0x07, 0xE9}, 0x12},
        {8, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0x12},
        {8, {7, 0, 0, 0}, 0, {0, 0, 0, 7}, 0x12},
        {9, {0xE8, 3, 0, 0}, 73, {0, 0, 3, 0xE8}, 0x12},
        {10, {30, 0}, 70, {0, 30}, 0x12},
        {14, {1}, 119, {1}, 0x13},
        {15, {9}, 120, {9}, 0x13},
        {16, {60, 0}, 122, {0, 60}, 0x12},
        {16, {60, 0, 1, 2, 3, 4}, 122, {0, 60, 1, 2, 3, 4}, 0x12},  // up to the record's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        vexo_emu::ModelProfile profile = Rm140Profile();
        PutBE16(&profile.nvm[0], 0x0102);  // a pad scan count to reset
        Bench b({}, profile);
        Nvm expected = profile.nvm;
        std::copy(c.wire.begin(), c.wire.end(), expected.begin() + c.offset);
        ASSERT_EQ(b.Nvm().SetNVRAMValue(c.buffer.data(), uint32_t(c.buffer.size()), c.tag), 1u);
        ASSERT_EQ(b.log().size(), 2u);
        EXPECT_EQ(b.Block(0), "280069000A0D00008000");
        char block[32];
        std::snprintf(block, sizeof block, "2A00850000%02X00008000", c.qualifier);
        EXPECT_EQ(b.Block(1), block);
        EXPECT_EQ(HexOf(b.device.nvm()), HexOf(expected));
    }
}

TEST(NvmSetValue, WholeRecordTagsWriteWithoutReading) {
    uint8_t buffer[200];
    std::memset(buffer, 0, sizeof buffer);
    const uint32_t count = 5;
    std::memcpy(buffer, &count, 4);
    std::memset(buffer + 128, 0xAB, 72);  // beyond the record: never used
    struct Case {
        uint16_t tag;
        uint32_t size;
        std::string qualifier;
        std::string head;
    } cases[] = {
        {0, 4, "14", "00000000"}, {3, 200, "11", "00000005"}, {4, 128, "12", "00000005"},
        {5, 4, "13", "00000005"}, {6, 2, "14", "00000005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Bench b;
        ASSERT_EQ(b.Nvm().SetNVRAMValue(buffer, c.size, c.tag), 1u);
        ASSERT_EQ(b.log().size(), 1u);
        EXPECT_EQ(b.Block(0), "2A00850000" + c.qualifier + "00008000");
        const Nvm& n = b.device.nvm();
        EXPECT_EQ(Hex(n.data(), 4), c.head);
        for (size_t i = 4; i < n.size(); ++i) ASSERT_EQ(n[i], 0) << i;
    }
}

TEST(NvmSetValue, ModelFeaturesOverrideTheTagQualifier) {
    struct Case {
        std::vector<uint32_t> features;
        std::string qualifier;
    } cases[] = {{{8}, "02"}, {{19}, "00"}, {{8, 19}, "02"}, {{}, "12"}};
    for (const Case& c : cases) {
        Bench b(c.features);
        const uint32_t zero = 0;
        ASSERT_EQ(b.Nvm().SetNVRAMValue(&zero, 4, 8), 1u);
        EXPECT_EQ(b.Block(1), "2A00850000" + c.qualifier + "00008000");
    }
}

TEST(NvmSetValue, UnknownTagsAndOtherSizesDoNothing) {
    const uint8_t buffer[32] = {};
    struct Case {
        uint16_t tag;
        uint32_t size;
    } cases[] = {{18, 4}, {0xFFFF, 0}, {11, 3}, {11, 8}, {12, 23}, {17, 4}, {17, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Bench b;
        b.dev.endorserPresent = true;
        SetStatusPair(7, 77);
        EXPECT_EQ(b.Nvm().SetNVRAMValue(buffer, c.size, c.tag), 1u);
        EXPECT_TRUE(b.log().empty());
        ExpectPair(7, 77);
    }
}

TEST(NvmSetValue, RefusesBuffersThatDoNotFitAndSendsNothing) {
    const uint8_t buffer[200] = {};
    struct Case {
        uint16_t tag;
        uint32_t size;
        bool endorserPowerOff;
        bool nullBuffer;
    } cases[] = {
        {1, 27, false, false},  // 102 + 27 > 128
        {15, 9, false, false},
        {16, 7, false, false},
        {8, 129, false, false},
        {13, 5, false, false},  // the endorser date needs three words
        {16, 1, true, false},
        {8, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag * 1000 + c.size);
        Bench b;
        b.dev.endorserPresent = c.endorserPowerOff;
        b.endorserInquiry[42] = 0x20;
        EXPECT_EQ(b.Nvm().SetNVRAMValue(c.nullBuffer ? nullptr : buffer, c.size, c.tag), 0u);
        ExpectPair(151, 2005);
        EXPECT_TRUE(b.log().empty());
    }
}

TEST(NvmSetValue, FailedReadOfACopyTagWritesNothing) {
    Bench b;
    b.device.AddFault(ReadFault());
    const uint32_t zero = 0;
    EXPECT_EQ(b.Nvm().SetNVRAMValue(&zero, 4, 8), 0u);
    ExpectPair(5, 3004);
    EXPECT_EQ(Writes(b), 0u);
    EXPECT_EQ(HexOf(b.device.nvm()), HexOf(Rm140Profile().nvm));
}

TEST(NvmSetValue, EndorserTagsUseTheEndorserChannelInDeviceOrder) {
    const uint32_t roller = 0x01020304;
    const char sn[25] = "ENDORSER-SERIAL-00000001";
    const uint16_t date[3] = {1, 2, 2025};
    const uint16_t minutes = 90;
    struct Case {
        uint16_t tag;
        const void* buffer;
        uint32_t size;
        uint8_t options;
        std::string block;
        std::string data;
    } cases[] = {
        {11, &roller, 4, 0, "2A00D100001200000C00", "0000000A0000000401020304"},
        {12, sn, 24, 0, "2A00D100001400002000", "0000005000000018" + Hex(reinterpret_cast<const uint8_t*>(sn), 24)},
        {13, date, 6, 0, "2A00D100001400000E00", "00000030000000060001000207E9"},
        {17, &minutes, 2, 0, "2A00D100001200000A00", "0000001600000002005A"},
        {16, &minutes, 2, 0x20, "2A00D100001200000A00", "0000001600000002005A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Bench b;
        b.dev.endorserPresent = true;
        b.endorserInquiry[42] = c.options;
        ASSERT_EQ(b.Nvm().SetNVRAMValue(c.buffer, c.size, c.tag), 1u);
        ASSERT_EQ(b.log().size(), 1u);
        EXPECT_EQ(b.Block(0), c.block);
        EXPECT_EQ(b.Out(0), c.data);
        EXPECT_EQ(b.log()[0].status, 0);
    }
}

TEST(NvmEdgeData, StoresThePairOfTheScanMethod) {
    const EDGEDATA edge = {-1, 2, -3, 4, -5, 6};
    struct Case {
        uint8_t method;
        size_t offset;        // of the leading value; the side value follows
        uint16_t leading, side;
    } cases[] = {{0, 16, 0xFFFF, 2}, {1, 20, 0xFFFD, 0xFFFB}, {5, 24, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Bench b;
        ASSERT_EQ(b.Nvm().SendEdgeData(&edge, c.method), 1u);
        ASSERT_EQ(b.log().size(), 2u);
        EXPECT_EQ(b.Block(1), "2A008500001400008000");
        Nvm expected = Rm140Profile().nvm;
        PutBE16(&expected[c.offset], c.leading);
        PutBE16(&expected[c.offset + 2], c.side);
        EXPECT_EQ(HexOf(b.device.nvm()), HexOf(expected));
    }

    /* Another scan method is refused after the record has been read. */
    for (const uint8_t method : {2, 4, 6, 255}) {
        SCOPED_TRACE(int(method));
        Bench refused;
        EXPECT_EQ(refused.Nvm().SendEdgeData(&edge, method), 0u);
        ExpectPair(151, 2005);
        ASSERT_EQ(refused.log().size(), 1u);
        EXPECT_EQ(refused.Block(0), "280069000A0D00008000");
        EXPECT_EQ(Writes(refused), 0u);
        EXPECT_EQ(HexOf(refused.device.nvm()), HexOf(Rm140Profile().nvm));
    }
}

TEST(NvmEdgeData, ModelWithFeature18RunsATestUnitAfterTheWrite) {
    const EDGEDATA edge = {1, 2, 3, 4, 5, 6};
    Bench b({18});
    ASSERT_EQ(b.Nvm().SendEdgeData(&edge, 0), 1u);
    ASSERT_EQ(b.log().size(), 3u);
    EXPECT_EQ(b.Block(2), "00000000000100000000");

    Bench failing({18});
    failing.device.AddFault(vexo_emu::ParseFault("check:2,00,00@op=00"));
    EXPECT_EQ(failing.Nvm().SendEdgeData(&edge, 0), 0u);
    EXPECT_EQ(dwStatusLong, 2009u);

    Bench readFails;
    readFails.device.AddFault(ReadFault());
    EXPECT_EQ(readFails.Nvm().SendEdgeData(&edge, 1), 0u);
    EXPECT_EQ(Writes(readFails), 0u);
}

TEST(NvmTest, PassesAndWritesTheSavedRecordBack) {
    struct Case {
        std::vector<uint32_t> features;
        std::string qualifier;
    } cases[] = {{{}, "14"}, {{19}, "00"}, {{8}, "02"}};
    for (const Case& c : cases) {
        Bench b(c.features);
        ASSERT_EQ(b.Nvm().TestNVM(), 1u);
        ASSERT_EQ(b.log().size(), 4u);
        const std::string send = "2A00850000" + c.qualifier + "00008000";
        EXPECT_EQ(b.Block(0), "280069000A0D00008000");
        EXPECT_EQ(b.Block(1), send);
        EXPECT_EQ(b.Block(2), "280069000A0D00008000");
        EXPECT_EQ(b.Block(3), send);
        EXPECT_EQ(Hex(b.log()[1].dataOut.data() + 28, 12), "000100020003000400050006");
        EXPECT_EQ(b.log()[3].dataOut, b.log()[0].dataIn);
        EXPECT_EQ(HexOf(b.device.nvm()), HexOf(Rm140Profile().nvm));
    }
}

namespace {

/* A device that does not keep the born month: it always reads back as 0. */
class ForgetfulIo : public EndorserEmuIo {
public:
    using EndorserEmuIo::EndorserEmuIo;
    bool Read(uint8_t* buffer, uint32_t length, uint8_t type, uint16_t qualifier, uint8_t byte3) override {
        const bool ok = EndorserEmuIo::Read(buffer, length, type, qualifier, byte3);
        if (ok && type == 0x69) buffer[28] = buffer[29] = 0;
        return ok;
    }
};

}  // namespace

TEST(NvmTest, DeviceThatLosesBytesFailsAndStillGetsTheSavedRecord) {
    vexo_emu::Scanner device(Rm140Profile());
    ForgetfulIo io(device);
    FeatureScanner model;
    NvmDevice dev;
    dev.io = &io;
    dev.scanner = &model;
    EXPECT_EQ(CNvmRecord(dev).TestNVM(), 0u);
    ExpectPair(123, 2999);
    ASSERT_EQ(device.log().size(), 4u);
    std::vector<uint8_t> saved = device.log()[0].dataIn;
    saved[28] = saved[29] = 0;
    EXPECT_EQ(device.log()[3].dataOut, saved);
}

TEST(NvmTest, FailedProbeOrRestoreFailsTheCall) {
    Bench probe;
    probe.device.AddFault(WriteFault(1));
    EXPECT_EQ(probe.Nvm().TestNVM(), 0u);
    ExpectPair(109, 2024);
    ASSERT_EQ(probe.log().size(), 4u);  // the failed probe brings its sense request
    EXPECT_EQ(probe.Block(3), "2A008500001400008000");
    EXPECT_EQ(probe.log()[3].status, 0);

    /* A restore that does not reach the device must not pass as a good test. */
    Bench restore;
    restore.device.AddFault(WriteFault(2));
    EXPECT_EQ(restore.Nvm().TestNVM(), 0u);
    ExpectPair(109, 2024);
}

namespace {

NVMINITDATA InitData(const char* sn, uint32_t size = sizeof(NVMINITDATA)) {
    NVMINITDATA init{};
    init.Size = size;
    std::memcpy(init.SN, sn, std::min(std::strlen(sn), sizeof init.SN));
    init.CCDType = 3;
    init.FunctionCode = 7;
    return init;
}

std::tm Today() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

}  // namespace

TEST(NvmInitialize, FreshRecordKeepsOnlyTheEdgeAdjustments) {
    vexo_emu::ModelProfile profile = Rm140Profile();
    for (int i = 0; i < 6; ++i) PutBE16(&profile.nvm[16 + 2 * i], uint16_t(0xFFF0 + i));
    profile.inquiry[149] = 0x04;
    Bench b({}, profile);
    const NVMINITDATA init = InitData("NEWUNIT-0001");
    ASSERT_EQ(b.Nvm().InitializeNVM(&init), 1u);
    ASSERT_EQ(b.log().size(), 2u);
    EXPECT_EQ(b.Block(1), "2A008500001400008000");

    const std::tm today = Today();
    Nvm expected{};
    std::copy(profile.nvm.begin() + 16, profile.nvm.begin() + 28, expected.begin() + 16);
    PutBE16(&expected[28], uint16_t(today.tm_mon + 1));
    PutBE16(&expected[30], uint16_t(today.tm_mday));
    PutBE16(&expected[32], uint16_t(today.tm_year + 1900));
    expected[44] = 3;
    std::memcpy(&expected[46], "NEWUNIT-0001", 12);
    PutBE16(&expected[70], 15);
    expected[118] = 7;
    PutBE16(&expected[122], 240);
    EXPECT_EQ(HexOf(b.device.nvm()), HexOf(expected));
}

TEST(NvmInitialize, PowerDefaultsByModelAndInquiry) {
    struct Case {
        std::vector<uint32_t> features;
        uint8_t byte149;
        uint16_t saving, off;
    } cases[] = {{{63}, 0x04, 14, 120}, {{63}, 0, 14, 120}, {{}, 0x04, 15, 240}, {{}, 0xFB, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte149) + 256 * int(c.features.size()));
        vexo_emu::ModelProfile profile = Rm140Profile();
        profile.inquiry[149] = c.byte149;
        Bench b(c.features, profile);
        const NVMINITDATA init = InitData("X");
        ASSERT_EQ(b.Nvm().InitializeNVM(&init), 1u);
        EXPECT_EQ(BE16(&b.device.nvm()[70]), c.saving);
        EXPECT_EQ(BE16(&b.device.nvm()[122]), c.off);
    }
}

TEST(NvmInitialize, ReadsNoMoreOfTheUnitRecordThanItsSize) {
    Bench b;
    const NVMINITDATA init = InitData("NEWUNIT-0001", 10);
    ASSERT_EQ(b.Nvm().InitializeNVM(&init), 1u);
    const Nvm& n = b.device.nvm();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&n[46])), "NEWUNI");
    EXPECT_EQ(n[44], 0);   // CCD type lies beyond the 10 bytes
    EXPECT_EQ(n[118], 0);  // so does the function code

    Bench failing;
    failing.device.AddFault(ReadFault());
    EXPECT_EQ(failing.Nvm().InitializeNVM(&init), 0u);
    EXPECT_EQ(Writes(failing), 0u);
    EXPECT_EQ(failing.Nvm().InitializeNVM(nullptr), 0u);
    ExpectPair(151, 2005);
}

TEST(NvmInitialize, EndorserGetsElevenWritesInOrder) {
    Bench b;
    b.dev.endorserPresent = true;
    b.endorserInquiry[42] = 0x10;
    const NVMINITDATA init = InitData("NEWUNIT-0001");
    ASSERT_EQ(b.Nvm().InitializeNVM(&init), 1u);
    ASSERT_EQ(b.log().size(), 13u);

    const std::tm today = Today();
    char month[5], day[5], year[5];
    std::snprintf(month, sizeof month, "%04X", today.tm_mon + 1);
    std::snprintf(day, sizeof day, "%04X", today.tm_mday);
    std::snprintf(year, sizeof year, "%04X", today.tm_year + 1900);
    const std::string sn = Hex(reinterpret_cast<const uint8_t*>(init.SN), 24);
    const std::string writes[11][2] = {
        {"12", "0000000A00000004" "00000000"}, {"12", "0000000E00000004" "00000000"},
        {"12", "0000001200000004" "044AA200"}, {"14", "0000002A00000002" "0000"},
        {"14", "0000002C00000002" "0000"},     {"14", "0000002E00000002" "0000"},
        {"14", "0000005000000018" + sn},       {"14", "0000006800000002" + std::string(month)},
        {"14", "0000006A00000002" + std::string(day)}, {"14", "0000006C00000002" + std::string(year)},
        {"12", "0000001600000002" "00F0"},
    };
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const std::string& data = writes[i][1];
        char length[3];
        std::snprintf(length, sizeof length, "%02X", unsigned(data.size() / 2));
        EXPECT_EQ(b.Block(2 + i), "2A00D10000" + writes[i][0] + "0000" + length + "00");
        EXPECT_EQ(b.Out(2 + i), data);
    }
}

TEST(NvmInitialize, BrandModelGetsAFreshBrandRecord) {
    Bench b({56, 65});
    b.io.DeviceInfo.Info.LinkType = LINK_USB;
    b.io.DeviceInfo.Info.Address.Usb.wVID = 0x0638;
    b.io.DeviceInfo.Info.Address.Usb.wPID = 0x2C73;
    const NVMINITDATA init = InitData("NEWUNIT-0001-ABCDEF");
    ASSERT_EQ(b.Nvm().InitializeNVM(&init), 1u);
    ASSERT_EQ(b.log().size(), 3u);
    EXPECT_EQ(b.Block(2), "2A00850000F00000B000");
    const std::vector<uint8_t>& w = b.log()[2].dataOut;
    ASSERT_EQ(w.size(), 176u);
    const std::tm today = Today();
    EXPECT_EQ(w[12], today.tm_mon + 1);
    EXPECT_EQ(w[13], today.tm_mday);
    EXPECT_EQ(w[14], (today.tm_year + 1900) % 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w[25]), 14), "NEWUNIT-0001-A");
    EXPECT_EQ(w[39], 0);
    EXPECT_EQ(Hex(&w[96], 6), "06382C7332AB");  // vendor, product, sum; big-endian on the wire
    EXPECT_EQ(Hex(&w[102], 2), "0009");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w[104]), 9), "Quellmark");
    EXPECT_EQ(Hex(&w[128], 2), "0005");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w[130]), 6), std::string("Rm140\0", 6));
    uint8_t sum = 0;
    for (size_t i = 0; i < 175; ++i) sum = uint8_t(sum + w[i]);
    EXPECT_EQ(w[175], sum);

    Bench failing({56, 65});
    failing.device.AddFault(WriteFault(2));
    EXPECT_EQ(failing.Nvm().InitializeNVM(&init), 0u);
    ExpectPair(109, 2024);
}

TEST(NvmCheck, ComparesTheSerialNumberUpToItsEnd) {
    struct Case {
        const char* deviceSN;
        const char* unitSN;
        uint32_t size;
        uint32_t result;
    } cases[] = {
        {"RM140EMU0001", "RM140EMU0001", sizeof(NVMINITDATA), 1},
        {"RM140EMU0001", "RM140EMU0002", sizeof(NVMINITDATA), 0},
        {"RM140EMU0001", "RM140EMU000", sizeof(NVMINITDATA), 0},
        {"RM140EMU0001", "RM140EMU0001", 10, 0},  // only "RM140E" given
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX", 28, 1},  // 24 characters, no end mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unitSN) + " " + std::to_string(c.size));
        vexo_emu::ModelProfile profile = Rm140Profile();
        std::memset(&profile.nvm[46], 0, 24);
        std::memcpy(&profile.nvm[46], c.deviceSN, std::strlen(c.deviceSN));
        Bench b({}, profile);
        const NVMINITDATA init = InitData(c.unitSN, c.size);
        EXPECT_EQ(b.Nvm().CheckNVMData(&init), c.result);
        if (c.result == 0) ExpectPair(123, 2999);
        EXPECT_EQ(b.log().size(), 1u);
    }
}
