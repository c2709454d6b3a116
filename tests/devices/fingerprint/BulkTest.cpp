/* The bulk commands on every transport: features, images, the information
 * page and code images move with the right byte counts, in raw transfers on
 * USB (announced by one control request) and mass storage (command and
 * status blocks), in data packages on the serial port. */
#include <gtest/gtest.h>

#include <numeric>

#include "FingerRig.h"
#include "RidgeImage.h"

using namespace finger_test;
using vexo_finger_emu::PackImage;
using vexo_finger_emu::RidgeImage;

namespace {

constexpr unsigned kBroadcast = 0xFFFFFFFF;
constexpr size_t kImage = 73728, kSerialImage = 36864, kRow = 256, kRows = 288;

std::string Joined(const Line& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

Bytes Pattern(size_t n, unsigned step) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * step + 3);
    return b;
}

/* The sizes of the bulk transfers on an endpoint, from the module's log. */
std::vector<size_t> BulkSizes(FingerModule& m, const std::string& endpoint) {
    std::vector<size_t> out;
    for (const std::string& l : LogLines(m, "bulk " + endpoint + " ")) out.push_back(std::stoul(l.substr(8)));
    return out;
}

size_t Sum(const std::vector<size_t>& v) { return std::accumulate(v.begin(), v.end(), size_t(0)); }

std::string OutEndpoint(const Transport& t) { return t.kind == 1 ? "02" : "01"; }

/* Data package contents of the log's sent ("<") or received (">") packages
 * of identifier DATA or ENDDATA: their sizes and identifiers. */
struct Train {
    std::vector<size_t> sizes;
    std::vector<int> ids;
};

Train DataTrain(FingerModule& m, const std::string& direction) {
    Train t;
    for (const std::string& l : LogLines(m, direction + " ")) {
        const std::string hex = l.substr(2);
        const int id = std::stoi(hex.substr(12, 2), nullptr, 16);
        if (id != 2 && id != 8) continue;
        t.ids.push_back(id);
        t.sizes.push_back(hex.size() / 2 - 11);
    }
    return t;
}

Bytes Swapped(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

Bytes Flipped(const Bytes& image) {
    Bytes out(image.size());
    for (size_t r = 0; r < kRows; ++r)
        std::copy(image.begin() + long(r * kRow), image.begin() + long((r + 1) * kRow),
                  out.begin() + long((kRows - 1 - r) * kRow));
    return out;
}

class Bulk : public ::testing::TestWithParam<Transport> {
protected:
    bool serial() const { return GetParam().channel == Channel::Serial; }
    bool usb() const { return GetParam().channel == Channel::Usb; }
};

TEST_P(Bulk, FeaturesGoUpAndDown) {
    ModuleOptions o;
    o.fingers = {21};
    Rig rig(GetParam(), o);
    const std::string up = rig.file("up.bin"), down = rig.file("down.bin");
    const Bytes feature = Pattern(512, 5);
    WriteBytes(down, feature);
    const std::vector<Line> lines = rig.Run({"getimage", "genchar", "1", "upchar", "1", up, "downchar", "2", down});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Joined(lines[2]), "upchar 0 512");
    EXPECT_EQ(Joined(lines[3]), "downchar 0");
    EXPECT_EQ(ReadBytes(up), rig.module().MakeFeature(RidgeImage(21)));
    EXPECT_EQ(rig.module().Buffer(2), feature);
    if (serial()) {
        /* 512 bytes at 128: three DATA packages and a full ENDDATA package. */
        const std::vector<int> ids = {2, 2, 2, 8};
        EXPECT_EQ(DataTrain(rig.module(), "<").ids, ids);
        EXPECT_EQ(DataTrain(rig.module(), ">").ids, ids);
        EXPECT_EQ(DataTrain(rig.module(), ">").sizes, std::vector<size_t>(4, 128));
    } else if (usb()) {
        /* Each announced with control code 1 and its byte count. */
        EXPECT_EQ(LogLines(rig.module(), "ctrl 01 0200").size(), 2u);
        EXPECT_EQ(BulkSizes(rig.module(), OutEndpoint(GetParam())).back(), 512u);
    } else {
        EXPECT_EQ(LogLines(rig.module(), "cbw 85 512 flags 80").size(), 1u);
        EXPECT_EQ(LogLines(rig.module(), "cbw 86 512 flags 80").size(), 1u);
    }
}

TEST_P(Bulk, AShortFeatureGoesWholeOnUsbAndAsItIsOnTheSerialPort) {
    Rig rig(GetParam());
    const std::string down = rig.file("down.bin");
    WriteBytes(down, Pattern(100, 7));
    const std::vector<Line> lines = rig.Run({"downchar", "3", down});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Joined(lines[0]), "downchar 0");
    Bytes expected = Pattern(100, 7);
    /* USB and mass storage carry the feature length; what the caller did not
     * give goes as zeros. */
    if (!serial()) expected.resize(512, 0);
    EXPECT_EQ(rig.module().Buffer(3), expected);
}

TEST_P(Bulk, ImagesGoUpAndDown) {
    ModuleOptions o;
    o.fingers = {33};
    Rig rig(GetParam(), o);
    const std::string up = rig.file("up.img"), down = rig.file("down.img");
    const Bytes picture = RidgeImage(34);  // rows top to bottom
    /* USB and mass storage take the caller's rows bottom-up (as a bitmap file
     * holds them); the serial port takes 4-bit pixels as they are. */
    WriteBytes(down, serial() ? PackImage(picture) : Flipped(picture));
    const std::vector<Line> lines = rig.Run({"getimage", "upimage", up, "downimage", down});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 3u);
    const Bytes captured = RidgeImage(33);
    if (serial()) {
        EXPECT_EQ(Joined(lines[1]), "upimage 0 36864");
        EXPECT_EQ(ReadBytes(up), PackImage(captured));
        EXPECT_EQ(rig.module().Image(), vexo_finger_emu::UnpackImage(PackImage(picture)));
        const Train sent = DataTrain(rig.module(), "<");
        EXPECT_EQ(sent.sizes, std::vector<size_t>(kSerialImage / 128, 128));
    } else {
        EXPECT_EQ(Joined(lines[1]), "upimage 0 73728");
        EXPECT_EQ(ReadBytes(up), captured);
        EXPECT_EQ(rig.module().Image(), picture);
    }
    EXPECT_EQ(Joined(lines[2]), "downimage 0");
    if (usb()) {
        /* One control request of value 73,728 & 0xFFFF each way; up in two
         * halves, down in four quarters of 18,432, each quarter in blocks of
         * at most 4096 bytes. */
        EXPECT_EQ(LogLines(rig.module(), "ctrl 01 2000").size(), 2u);
        EXPECT_EQ(Sum(BulkSizes(rig.module(), "81")), 64 + kImage);
        std::vector<size_t> quarters;
        for (int q = 0; q < 4; ++q) quarters.insert(quarters.end(), {4096, 4096, 4096, 4096, 2048});
        std::vector<size_t> out = BulkSizes(rig.module(), OutEndpoint(GetParam()));
        out.erase(out.begin(), out.end() - long(quarters.size()));
        EXPECT_EQ(out, quarters);
    } else if (!serial()) {
        EXPECT_EQ(LogLines(rig.module(), "cbw 85 36864 flags 80").size(), 2u);
        EXPECT_EQ(LogLines(rig.module(), "cbw 86 36864 flags 80").size(), 2u);
    }
}

TEST_P(Bulk, TheInformationPageComesWhole) {
    Rig rig(GetParam());
    const std::string page = rig.file("inf.bin");
    const std::vector<Line> lines = rig.Run({"readinfpage", page});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Joined(lines[0]), "readinfpage 0 512");
    EXPECT_EQ(ReadBytes(page), rig.module().InfoPage());
}

TEST_P(Bulk, CodeImagesGoWithTheirBytePairsSwappedAndTheCallersBufferIntact) {
    Rig rig(GetParam());
    const std::string code = rig.file("code.bin");
    const Bytes image = Pattern(1001, 11);  // an odd length: the last byte stays
    WriteBytes(code, image);
    const std::vector<Line> lines = rig.Run({"burncode", "2", code});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Joined(lines[0]), "burncode 0 intact");
    EXPECT_EQ(rig.module().Code(), Swapped(image));
    if (!serial()) {
        /* On USB and mass storage the code goes twice: first as an image. */
        Bytes asImage = Swapped(image);
        asImage.resize(kImage, 0);
        EXPECT_EQ(rig.module().CodeImage(), asImage);
    }
    EXPECT_EQ(CommandsReceived(rig.module()).front(), WireHex(kBroadcast, 1, {0x1A, 0x02}));
}

TEST_P(Bulk, ACodeDownloadGoesOnAfter0xF0AndStopsAtAnyOtherCode) {
    for (const char* code : {"F0", "01"}) {
        ModuleOptions o;
        o.faults = {vexo_finger_emu::ParseFault(std::string("code:") + code + "@cmd=1A")};
        Rig rig(GetParam(), o);
        const std::string file = rig.file("code.bin");
        WriteBytes(file, Pattern(300, 3));
        const std::vector<Line> lines = rig.Run({"burncode", "1", file});
        ASSERT_EQ(rig.status(), 0);
        ASSERT_EQ(lines.size(), 1u);
        const bool goOn = std::string(code) == "F0";
        EXPECT_EQ(Joined(lines[0]), goOn ? "burncode 0 intact" : "burncode 1 intact");
        EXPECT_EQ(rig.module().Code(), goOn ? Swapped(Pattern(300, 3)) : Bytes{}) << code;
    }
}

TEST_P(Bulk, CodeImagesOfNoBytesOrBeyond73728AreRefused) {
    Rig rig(GetParam());
    const std::string big = rig.file("big.bin"), none = rig.file("none.bin");
    WriteBytes(big, Bytes(kImage + 1, 1));
    WriteBytes(none, {});
    const std::vector<Line> lines = rig.Run({"burncode", "1", big, "burncode", "1", none});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Joined(lines[0]), "burncode -4 intact");
    EXPECT_EQ(Joined(lines[1]), "burncode -4 intact");
    EXPECT_TRUE(CommandsReceived(rig.module()).empty());
}

TEST_P(Bulk, FeatureFilesHoldTheRawFeature) {
    ModuleOptions o;
    o.fingers = {41};
    Rig rig(GetParam(), o);
    const std::string file = rig.file("f.dat"), shortFile = rig.file("short.dat");
    WriteBytes(shortFile, Bytes(511, 9));
    const std::vector<Line> lines =
        rig.Run({"getimage", "genchar", "1", "upchar2file", "1", file, "downcharfile", "3", file, "downcharfile", "2",
                 shortFile, "downcharfile", "2", rig.file("missing.dat"), "upchar2file", "1",
                 rig.file("no/such/folder/f.dat")});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(Joined(lines[2]), "upchar2file 0");
    EXPECT_EQ(ReadBytes(file), rig.module().MakeFeature(RidgeImage(41)));
    EXPECT_EQ(Joined(lines[3]), "downcharfile 0");
    EXPECT_EQ(rig.module().Buffer(3), rig.module().MakeFeature(RidgeImage(41)));
    /* A file shorter than a feature is refused. */
    EXPECT_EQ(Joined(lines[4]), "downcharfile -8");
    EXPECT_EQ(Joined(lines[5]), "downcharfile -7");
    EXPECT_EQ(Joined(lines[6]), "upchar2file -6");
}

TEST_P(Bulk, ALongerFeatureLengthMovesThatMany) {
    /* 3000 bytes: more than the 2304 bytes of the feature-file buffer. */
    ModuleOptions o;
    o.fingers = {42};
    o.templateSize = 3000;
    Rig rig(GetParam(), o);
    const std::string file = rig.file("f.dat");
    const std::vector<Line> lines =
        rig.Run({"charlen", "3000", "getimage", "genchar", "1", "upchar2file", "1", file, "downcharfile", "2", file});
    ASSERT_EQ(rig.status(), 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Joined(lines[3]), "upchar2file 0");
    EXPECT_EQ(ReadBytes(file).size(), 3000u);
    EXPECT_EQ(Joined(lines[4]), "downcharfile 0");
    EXPECT_EQ(rig.module().Buffer(2), rig.module().Buffer(1));
}

/* A feature length of 0 is no bad argument: on USB and mass storage both
 * commands go out and their raw transfers announce no bytes. */
TEST(FeatureLength, OfNoBytesAsksTheModuleAndMovesNothing) {
    for (const Transport& t : {Transport{Channel::Usb, 1}, Transport{Channel::UDisk, 4}}) {
        SCOPED_TRACE(t.name());
        Rig rig(t);
        const std::string up = rig.file("up.bin"), down = rig.file("down.bin");
        WriteBytes(down, Pattern(512, 5));
        const std::vector<Line> lines = rig.Run({"charlen", "0", "upchar", "1", up, "downchar", "2", down});
        ASSERT_EQ(rig.status(), 0);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(Joined(lines[1]), "upchar 0 0");
        EXPECT_EQ(Joined(lines[2]), "downchar 0");
        EXPECT_EQ(CommandsReceived(rig.module()).size(), 2u);
        if (t.channel == Channel::Usb) {
            EXPECT_EQ(LogLines(rig.module(), "ctrl 01 0000").size(), 2u);
        } else {
            EXPECT_EQ(LogLines(rig.module(), "cbw 85 0 flags 80").size(), 1u);
            EXPECT_EQ(LogLines(rig.module(), "cbw 86 0 flags 80").size(), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, Bulk, ::testing::ValuesIn(AllTransports()),
                         [](const ::testing::TestParamInfo<Transport>& i) { return i.param.name(); });

/* Data packages on the serial port at each package size, both ways. */
TEST(SerialPackages, EachPackageSizeCarriesTheDataBothWays) {
    for (int code = 0; code < 4; ++code) {
        const size_t size = size_t(32) << code;
        ModuleOptions o;
        o.fingers = {50};
        o.packageSizeCode = code;
        Rig rig({Channel::Serial, 1}, o);
        const std::string up = rig.file("up.bin"), down = rig.file("down.bin"), one = rig.file("one.bin");
        WriteBytes(down, Pattern(512, 13));
        WriteBytes(one, {0x77});
        const std::vector<Line> lines =
            rig.Run({"getimage", "genchar", "1", "upchar", "1", up, "downchar", "2", down, "downchar", "3", one}, true,
                    code);
        ASSERT_EQ(rig.status(), 0);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(Joined(lines[2]), "upchar 0 512") << size;
        EXPECT_EQ(rig.module().Buffer(2), Pattern(512, 13)) << size;
        EXPECT_EQ(rig.module().Buffer(3), Bytes{0x77}) << size;
        std::vector<int> ids(512 / size, 2);
        ids.back() = 8;
        EXPECT_EQ(DataTrain(rig.module(), "<").ids, ids) << size;
        EXPECT_EQ(DataTrain(rig.module(), "<").sizes, std::vector<size_t>(512 / size, size)) << size;
        /* Down: the same train, then one ENDDATA package of the 1 byte. */
        ids.push_back(8);
        std::vector<size_t> sizes(512 / size, size);
        sizes.push_back(1);
        EXPECT_EQ(DataTrain(rig.module(), ">").ids, ids) << size;
        EXPECT_EQ(DataTrain(rig.module(), ">").sizes, sizes) << size;
    }
}

}  // namespace
