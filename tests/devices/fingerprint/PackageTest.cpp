/* The package layer in process: building, wrapping and unwrapping packages,
 * the worked wire example, the checks of both unwrappers, and the serial
 * package reader on a scripted byte source with its own clock. */
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedSource.h"
#include "WmkPackage.h"

namespace {

using namespace pelo_test;

Bytes Package(int id, const Bytes& content) {
    Bytes p(MAX_PACKAGE_SIZE + HEAD_LENGTH, 0);
    const int n = FillPackage(p.data(), id, int(content.size()), content.data());
    p.resize(size_t(n));
    return p;
}

Bytes Wire(uint32_t address, const Bytes& package) {
    Bytes w(MAX_PACKAGE_SIZE + 8, 0);
    int n = 0;
    if (!EnCode(address, package.data(), int(package.size()), w.data(), &n)) return {};
    w.resize(size_t(n));
    return w;
}

TEST(FillPackage, BuildsIdentifierLengthAndContent) {
    Bytes p(MAX_PACKAGE_SIZE + HEAD_LENGTH, 0);
    const unsigned char c[] = {0x0F};
    EXPECT_EQ(FillPackage(p.data(), CMD, 0, c), 5);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 3), (Bytes{0x01, 0x00, 0x02}));
    EXPECT_EQ(GetPackageLength(p.data()), 5);
    EXPECT_EQ(GetPackageContentLength(p.data()), 2);
    EXPECT_EQ(FillPackage(p.data(), DATA, 350, Bytes(350).data()), 355);
    EXPECT_EQ(FillPackage(p.data(), ENDDATA, 1, c), 6);
    /* Refused: the acknowledge identifier, lengths outside 0..350, no buffers. */
    EXPECT_EQ(FillPackage(p.data(), RESPONSE, 1, c), 0);
    EXPECT_EQ(FillPackage(p.data(), CMD, 351, Bytes(351).data()), 0);
    EXPECT_EQ(FillPackage(p.data(), CMD, -1, c), 0);
    EXPECT_EQ(FillPackage(nullptr, CMD, 1, c), 0);
    EXPECT_EQ(FillPackage(p.data(), CMD, 1, nullptr), 0);
    EXPECT_EQ(GetPackageLength(nullptr), 0);
    EXPECT_EQ(GetPackageContentLength(nullptr), 0);
}

TEST(EnCode, GivesTheWorkedWireExample) {
    /* A one-byte command package (content 01) for chip address 1. */
    const Bytes wire = Wire(1, Package(CMD, {0x01}));
    EXPECT_EQ(wire, (Bytes{0xEF, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x03, 0x01, 0x00, 0x05}));
    /* The sum keeps 16 bits and goes high byte first. */
    const Bytes big = Wire(0xA1B2C3D4, Package(DATA, Bytes(300, 0xFF)));
    const unsigned sum = (2 + 0x01 + 0x2E + 300 * 0xFF) & 0xFFFF;
    ASSERT_EQ(big.size(), 311u);
    EXPECT_EQ(Bytes(big.begin() + 2, big.begin() + 6), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(big[309], sum >> 8);
    EXPECT_EQ(big[310], sum & 0xFF);
}

TEST(EnCode, RefusesPackagesTooLongForTheWire) {
    Bytes out(400);
    int n = -1;
    const Bytes p346 = Package(DATA, Bytes(341, 1)), p347 = Package(DATA, Bytes(342, 1));
    EXPECT_EQ(EnCode(1, p346.data(), 346, out.data(), &n), 1);
    EXPECT_EQ(n, 352);
    EXPECT_EQ(EnCode(1, p347.data(), 347, out.data(), &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(EnCode(1, nullptr, 6, out.data(), &n), 0);
    EXPECT_EQ(EnCode(1, p346.data(), 6, nullptr, &n), 0);
}

TEST(DeCode, UnwrapsAndChecksTheSum) {
    const Bytes wire = Reply(0x12345678, RESPONSE, {0x00, 0x01, 0x02});
    Bytes out(MAX_PACKAGE_SIZE);
    int n = 0;
    ASSERT_EQ(DeCode(wire.data(), int(wire.size()), out.data(), &n), 1);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0x07, 0x00, 0x05, 0x00, 0x01, 0x02}));
    EXPECT_EQ(VerifyResponsePackage(RESPONSE, out.data()), 0);
    /* A sum off by one either way, in either byte, fails. */
    for (int delta : {1, -1}) {
        for (size_t at : {wire.size() - 1, wire.size() - 2}) {
            Bytes bad = wire;
            bad[at] = uint8_t(bad[at] + delta);
            EXPECT_EQ(DeCode(bad.data(), int(bad.size()), out.data(), &n), 0) << delta << " at " << at;
            EXPECT_EQ(n, 0);
        }
    }
}

TEST(DeCode, RefusesWrongHeadsAndLengths) {
    const Bytes wire = Reply(1, RESPONSE, {0x00});
    Bytes out(MAX_PACKAGE_SIZE);
    int n = 0;
    Bytes head = wire;
    head[1] = 0x02;
    EXPECT_EQ(DeCode(head.data(), int(head.size()), out.data(), &n), 0);
    /* The length field must agree with the bytes received. */
    Bytes longer = wire;
    longer.push_back(0);
    EXPECT_EQ(DeCode(longer.data(), int(longer.size()), out.data(), &n), 0);
    EXPECT_EQ(DeCode(wire.data(), 10, out.data(), &n), 0);
    const Bytes most = Reply(1, DATA, Bytes(339, 7)), beyond = Reply(1, DATA, Bytes(340, 7));
    EXPECT_EQ(most.size(), 350u);
    EXPECT_EQ(DeCode(most.data(), int(most.size()), out.data(), &n), 1);
    EXPECT_EQ(DeCode(beyond.data(), int(beyond.size()), out.data(), &n), 0);
}

TEST(DeCodeUSB, TakesThePackageAtTheStartOfATransferAndChecksItsSum) {
    Bytes transfer = Reply(1, RESPONSE, {0x00, 0x00, 0x07});
    transfer.resize(64, 0);  // the module pads its reply to the transfer
    Bytes out(MAX_PACKAGE_SIZE);
    int n = 0;
    ASSERT_EQ(DeCodeUSB(transfer.data(), 64, out.data(), &n), 1);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(GetPackageContentLength(out.data()), 5);
    /* A wrong sum with a right head is refused here too. */
    Bytes bad = transfer;
    bad[13] ^= 0x01;
    EXPECT_EQ(DeCodeUSB(bad.data(), 64, out.data(), &n), 0);
    /* A length that reaches past the transfer or the limit. */
    Bytes past = transfer;
    past[8] = 60;
    EXPECT_EQ(DeCodeUSB(past.data(), 64, out.data(), &n), 0);
    Bytes huge(1024, 0);
    const Bytes big = Reply(1, DATA, Bytes(340, 1));
    std::copy(big.begin(), big.end(), huge.begin());
    EXPECT_EQ(DeCodeUSB(huge.data(), 1024, out.data(), &n), 0);
    Bytes head = transfer;
    head[0] = 0xEE;
    EXPECT_EQ(DeCodeUSB(head.data(), 64, out.data(), &n), 0);
}

TEST(VerifyResponsePackage, GivesTheCodeOrMinusThree) {
    const Bytes ack = {RESPONSE, 0x00, 0x03, 0x09};
    const Bytes data = {DATA, 0x00, 0x03, 0x09};
    EXPECT_EQ(VerifyResponsePackage(RESPONSE, ack.data()), 9);
    EXPECT_EQ(VerifyResponsePackage(RESPONSE, data.data()), -3);
    EXPECT_EQ(VerifyResponsePackage(DATA, data.data()), 0);
    EXPECT_EQ(VerifyResponsePackage(RESPONSE, nullptr), -3);
}

TEST(ReceivePackage, SkipsNoiseBeforeTheHead) {
    const Bytes reply = Reply(1, RESPONSE, {0x00, 0x12});
    Script s;
    s.Add({0x00, 0xEF, 0x02, 0x01, 0xEF, 0xEF});
    s.Add(reply);
    Bytes wire;
    ASSERT_EQ(s.Receive(wire, TIMEOUT), 1);
    EXPECT_EQ(wire, reply);
}

TEST(ReceivePackage, EndsAfterMoreThanTheTimeOutBeforeOrInsideAPackage) {
    const Bytes reply = Reply(1, RESPONSE, {0x00, 0x12, 0x34});
    /* Pauses before the head, and before the last byte: exactly the time-out
     * still waits on, one tick more ends the receive. */
    for (int before : {0, 1}) {
        for (int pauses : {TIMEOUT, TIMEOUT + 1}) {
            Script s;
            if (before) s.Pauses(pauses);
            s.Add(Bytes(reply.begin(), reply.end() - 1));
            if (!before) s.Pauses(pauses);
            s.Add({reply.back()});
            Bytes wire;
            EXPECT_EQ(s.Receive(wire, TIMEOUT), pauses == TIMEOUT ? 1 : 0) << before << " " << pauses;
        }
    }
}

/* A read that waits for its byte counts too: the time-out ends the receive
 * also after the read that completes the head or the package. */
TEST(ReceivePackage, EndsAfterMoreThanTheTimeOutAlsoOnTheReadThatCompletesAPart) {
    const Bytes reply = Reply(1, RESPONSE, {0x00, 0x12, 0x34});
    for (const size_t last : {size_t(9), reply.size()}) {
        for (int waits : {TIMEOUT, TIMEOUT + 1}) {
            Script s;
            s.Add(Bytes(reply.begin(), reply.begin() + long(last) - 1));
            s.Waits(waits);
            s.Add(Bytes(reply.begin() + long(last) - 1, reply.end()));
            Bytes wire;
            EXPECT_EQ(s.Receive(wire, TIMEOUT), waits == TIMEOUT ? 1 : 0) << "byte " << last << ", " << waits;
        }
    }
}

TEST(ReceivePackage, RefusesLengthsThatCannotComplete) {
    /* Length 0 never completes; a length beyond 350 bytes ends at once,
     * without reading on. */
    Script zero;
    zero.Add({0xEF, 0x01, 0, 0, 0, 1, 0x07, 0x00, 0x00});
    zero.Add(Bytes(400, 0x11));
    Bytes wire;
    EXPECT_EQ(zero.Receive(wire, 1000), 0);
    Script big;
    big.Add({0xEF, 0x01, 0, 0, 0, 1, 0x02, 0x01, 0x56});  // 342 + 9 = 351 bytes
    big.Add(Bytes(400, 0x11));
    EXPECT_EQ(big.Receive(wire, 1000), 0);
    EXPECT_EQ(big.taken, 9u);
    Script most;
    most.Add(Reply(1, DATA, Bytes(339, 0x11)));
    EXPECT_EQ(most.Receive(wire, 1000), 1);
    EXPECT_EQ(wire.size(), 350u);
}

/* A reply's chip address is not looked at: a module that answers from
 * another address than the one the command went to is heard. */
TEST(GetPackageFrom, TakesAReplyFromAnotherAddress) {
    gnDeviceType = 9;  // the send fails for want of a device, after naming its address
    const Bytes p = Package(CMD, {0x01});
    EXPECT_EQ(SendPackage(0x11223344, p.data()), 0);
    for (const uint32_t from : {0x11223344u, 0x11223345u, 0xFFFFFFFFu}) {
        Script s;
        s.Add(Reply(from, RESPONSE, {0x00, 0x12}));
        Bytes out(MAX_PACKAGE_SIZE, 0);
        const ByteSource source = {Script::Get, Script::Ticks, &s};
        ASSERT_EQ(GetPackageFrom(source, out.data(), TIMEOUT), 1) << std::hex << from;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{RESPONSE, 0x00, 0x04, 0x00, 0x12}));
    }
}

}  // namespace
