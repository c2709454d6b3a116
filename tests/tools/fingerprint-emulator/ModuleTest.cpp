/* The emulator's own parts: the wire package and its parser, the fault
 * texts and triggers, the ridge images, and the module answering packages
 * without a transport. */
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "FingerModule.h"
#include "RidgeImage.h"

using namespace vexo_finger_emu;

namespace {

// Tests the emulator from the inside out: package bytes, the parser, fault texts and their
// triggers, images, and finally a FingerModule that uses packages and faults together. The module
// tests hand a request to Receive and collect the reply with Take, which is given the time as an
// argument, so delays are tested without sleeping. WirePackage serves both to build requests and
// to state the expected replies.
TEST(Wire, BuildsTheWorkedExample) {
    // Length 0003 counts one content byte and the two sum bytes; the sum covers id, length and
    // content: 01 + 00 + 03 + 01 = 0005.
    EXPECT_EQ(Hex(WirePackage(1, kCommand, {0x01})), "EF0100000001010003010005");
}

TEST(PackageParser, FindsPackagesInNoiseAndAcrossPieces) {
    const Bytes a = WirePackage(7, kAck, {0x00, 0x05}), b = WirePackage(7, kData, Bytes(40, 0xEF));
    // Holds a start byte with a wrong successor, then one directly before the real EF 01. The
    // second package is full of EF, which must count as content and not as a new start.
    Bytes stream = {0x11, 0xEF, 0x00, 0xEF};
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), b.begin(), b.end());
    PackageParser p;
    for (uint8_t byte : stream) p.Add(&byte, 1);
    const std::vector<Package> got = p.Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wire, a);
    EXPECT_EQ(got[0].address, 7u);
    EXPECT_EQ(got[0].content, (Bytes{0x00, 0x05}));
    EXPECT_TRUE(got[0].sumOk);
    EXPECT_EQ(got[1].content, Bytes(40, 0xEF));
}

TEST(PackageParser, FlagsWrongSumsAndDropsImpossibleLengths) {
    Bytes bad = WirePackage(1, kCommand, {0x1D});
    ++bad.back();
    Bytes stream = {0xEF, 0x01, 0, 0, 0, 1, 0x01, 0x01, 0x60};  // 352 + 9: too long
    stream.insert(stream.end(), bad.begin(), bad.end());
    PackageParser p;
    p.Add(stream.data(), stream.size());
    // Taking the length 0160 at its word would swallow the package behind it as content. A wrong
    // sum, in contrast, does not drop the package; it is reported with sumOk false.
    const std::vector<Package> got = p.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].sumOk);
    EXPECT_EQ(got[0].content, Bytes{0x1D});
}

TEST(Faults, ParseTheirTextForm) {
    const Fault cut = ParseFault("cut:5@cmd=0A#2/data:3");
    EXPECT_EQ(cut.kind, FaultKind::Cut);
    EXPECT_EQ(cut.arg, 5);
    EXPECT_EQ(cut.command, 0x0A);
    EXPECT_EQ(cut.occurrence, 2u);
    EXPECT_EQ(cut.part, FaultPart::Data);
    EXPECT_EQ(cut.dataIndex, 3u);
    const Fault code = ParseFault("code:F0@all");
    EXPECT_EQ(code.arg, 0xF0);
    EXPECT_TRUE(code.all);
    // A bare number after @ counts commands of whatever code, while cmd= with # counts only those
    // of one code. With no part named, this kind picks its own default.
    const Fault csw = ParseFault("csw-residue:12@3");
    EXPECT_EQ(csw.part, FaultPart::CswIn);
    EXPECT_EQ(csw.dataIndex, 1u);
    EXPECT_EQ(csw.nth, 3u);
    EXPECT_EQ(ParseFault("csw-tag@1/out:2").part, FaultPart::CswOut);
    EXPECT_EQ(ParseFault("delay:100@1/end").part, FaultPart::End);
    // Covers a missing or zero trigger, an unknown kind, an argument missing or not wanted, a part
    // that does not suit the kind, and counts of zero, since occurrences and data packages are
    // numbered from 1.
    for (const char* bad : {"cut", "cut@", "cut@0", "bogus@1", "code@1", "delay@1", "silence:3@1", "bad-sum@1/in",
                            "csw-tag@1/ack", "cut@1/data:0", "cut@cmd=zz", "cut@cmd=01#0"})
        EXPECT_THROW(ParseFault(bad), std::invalid_argument) << bad;
}

TEST(Faults, TriggerOnTheirCommands) {
    FaultPlan plan({ParseFault("bad-sum@2"), ParseFault("silence@cmd=01#2"), ParseFault("noise@all")});
    // The second command is also the second 01, so all three faults meet there. The last command
    // is the third 01, past both counted faults, which leaves only the noise. The plan has to keep
    // its counts between calls.
    const std::vector<size_t> expected = {1, 3, 1, 1};  // commands 01, 01, 1D, 01
    const int commands[] = {0x01, 0x01, 0x1D, 0x01};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(plan.Next(commands[i]).size(), expected[i]) << i;
}

TEST(RidgeImage, IsTheSameForASeedAndHasRidgesInsideTheFinger) {
    const Bytes a = RidgeImage(5), b = RidgeImage(5), c = RidgeImage(6);
    ASSERT_EQ(a.size(), kImageBytes);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    /* Corners are background; the centre rows swing between dark and light. */
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[kImageBytes - 1], 255);
    const size_t row = size_t(kImageHeight / 2) * kImageWidth;
    // Looks at 64 neighbouring pixels of the middle row, which must contain both a dark ridge and
    // a light gap.
    const auto [lo, hi] = std::minmax_element(a.begin() + long(row + 96), a.begin() + long(row + 160));
    EXPECT_LT(*lo, 80);
    EXPECT_GT(*hi, 180);
}

TEST(RidgeImage, PacksToFourBitsAndBack) {
    const Bytes img = RidgeImage(9);
    const Bytes packed = PackImage(img);
    ASSERT_EQ(packed.size(), kImageBytes / 2);
    // The first pixel of a pair takes the high half: AB and CD pack to AC and unpack to A0 and C0.
    // The low four bits are lost once, so packing again changes nothing.
    EXPECT_EQ(packed[0], (img[0] & 0xF0) | img[1] >> 4);
    const Bytes back = UnpackImage(packed);
    for (size_t i = 0; i < img.size(); ++i) ASSERT_EQ(back[i], img[i] & 0xF0) << i;
    EXPECT_EQ(PackImage(back), packed);
}

Bytes Command(uint32_t address, const Bytes& content) { return WirePackage(address, kCommand, content); }

// Takes the output as of an hour ahead, so that delayed bytes are due too, and parses it. Bytes
// that form no complete package do not show up in the result.
std::vector<Package> Answer(FingerModule& m, const Bytes& request) {
    m.Receive(request.data(), request.size());
    const Bytes out = m.Take(1 << 20, Clock::now() + std::chrono::hours(1));
    PackageParser p;
    p.Add(out.data(), out.size());
    return p.Take();
}

TEST(Module, AnswersFromItsAddressAndIgnoresOthers) {
    ModuleOptions o;
    o.address = 0x01020304;
    FingerModule m(o);
    // The all-ones address is no broadcast here: a module set to another address stays silent.
    EXPECT_TRUE(Answer(m, Command(0xFFFFFFFF, {0x1D})).empty());
    const std::vector<Package> got = Answer(m, Command(0x01020304, {0x1D}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].address, 0x01020304u);
    EXPECT_EQ(got[0].id, kAck);
    EXPECT_EQ(got[0].content, (Bytes{0x00, 0x00, 0x00}));
    /* A command with a wrong sum is answered "receive package error". */
    Bytes bad = Command(0x01020304, {0x1D});
    ++bad.back();
    // at() throws on an empty answer, so a silent module fails the test instead of causing a read
    // past the end.
    EXPECT_EQ(Answer(m, bad).at(0).content, Bytes{kBadPackage});
}

TEST(Module, SplitsSerialUploadsIntoPackagesOfItsSize) {
    ModuleOptions o;
    o.packageSizeCode = 0;
    FingerModule m(o);
    const std::vector<Package> got = Answer(m, Command(kDefaultAddress, {0x16}));  // ReadInfPage
    // Size code 0 means 32 bytes a package: one acknowledgement and 512 / 32 = 16 data packages,
    // the last marked by its own id.
    ASSERT_EQ(got.size(), 1u + 512 / 32);
    EXPECT_EQ(got[0].id, kAck);
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_EQ(got[i].id, i + 1 == got.size() ? kEndData : kData);
        EXPECT_EQ(got[i].content.size(), 32u);
    }
}

TEST(Module, PadsAReplyToTheAnnouncedReadOnUsb) {
    ModuleOptions o;
    o.channel = Channel::Usb;
    FingerModule m(o);
    const Bytes request = Command(kDefaultAddress, {0x1D});
    m.Receive(request.data(), request.size());
    // The reply alone has 14 bytes. Take would allow 1000, so the 64 bytes that come out follow
    // from the announced read.
    m.Announce(64);
    const Bytes out = m.Take(1000, Clock::now());
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), WirePackage(kDefaultAddress, kAck, {0, 0, 0}));
}

TEST(Module, AppliesFaultsToTheirPackage) {
    ModuleOptions o;
    // Each fault names one command by its number, so the four requests below must stay in this
    // order on the same module.
    o.faults = {ParseFault("bad-sum@1"), ParseFault("cut:4@2"), ParseFault("delay:5000@3"), ParseFault("noise:3@4")};
    FingerModule m(o);
    const Bytes request = Command(kDefaultAddress, {0x1D});
    const Bytes good = WirePackage(kDefaultAddress, kAck, {0, 0, 0});
    m.Receive(request.data(), request.size());
    Bytes out = m.Take(1000, Clock::now());
    Bytes wrong = good;
    ++wrong.back();
    EXPECT_EQ(out, wrong);
    m.Receive(request.data(), request.size());
    EXPECT_EQ(m.Take(1000, Clock::now()), Bytes(good.begin(), good.begin() + 4));
    m.Receive(request.data(), request.size());
    // The reply is held back, not lost: nothing is due now, and the same reply comes out once the
    // time passed in is beyond the 5000 ms. It also shows that the rest of the cut reply was not
    // kept.
    EXPECT_TRUE(m.Take(1000, Clock::now()).empty());
    EXPECT_EQ(m.Take(1000, Clock::now() + std::chrono::seconds(6)), good);
    m.Receive(request.data(), request.size());
    out = m.Take(1000, Clock::now());
    ASSERT_EQ(out.size(), good.size() + 3);
    EXPECT_EQ(Bytes(out.begin() + 3, out.end()), good);
}

}  // namespace
