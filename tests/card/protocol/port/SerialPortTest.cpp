/* The serial side of libQuenvo against the emulated terminal on a
 * pseudo-terminal: opening with the real line settings, exchanges with split
 * and late replies, waiting without spinning, and a terminal that goes away. */
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CardTerminal.h"
#include "Quenvo.h"
#include "TempDir.h"
#include "Wire.h"

using namespace vexo_card_emu;

namespace {

// The prefix is followed by the device path, which is looked up below VEXO_SYSROOT. The tests
// therefore reach the pseudo-terminal linked in the temporary tree and not a device of the
// machine.
const char kPortType[] = "COM/dev/ttyUSB0";
/* The version request (command 7F01, no data). */
const Bytes kVersionRequest = {'Q', 'b', 'T', 'r', 'z', 0, 0, 0, 0, 4, 0x7F, 0x01, 0xD4, 0x86};
// The same 14 bytes as kVersionRequest, in the upper case hex of the terminal's request log.
// Change both together.
const char kVersionRequestHex[] = "516254727A00000000047F01D486";

// The link is built on the terminal and linked into the temporary tree, so the members are
// declared in the order root, terminal, link. Destruction runs backwards and takes the link down
// first.
class SerialPort : public ::testing::Test {
protected:
    // Must run before the first OpenPort of a test, since it creates the device link and sets the
    // root under which the library looks for it.
    void Start(std::vector<Fault> faults = {}, Protocol protocol = Protocol::Framed) {
        TerminalOptions o;
        o.faults = std::move(faults);
        o.protocol = protocol;
        terminal = std::make_unique<CardTerminal>(o);
        link = std::make_unique<PtyLink>(*terminal);
        link->LinkInto(root.path());
        setenv("VEXO_SYSROOT", root.path().c_str(), 1);
    }
    // The environment belongs to the whole process. Left set, it would point later tests at the
    // tree of a finished one.
    void TearDown() override { unsetenv("VEXO_SYSROOT"); }

    /* Reads until n bytes have come or ms have passed. */
    Bytes Receive(long handle, size_t n, int ms, long* last = nullptr) {
        // RecvBuff is given no size, so the buffer must hold the largest read the library can
        // deliver, kPortBufferSize.
        Bytes got, buffer(kPortBufferSize);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        long r = 0;
        // No sleep is needed here because RecvBuff itself waits a moment when the line is quiet. A
        // read is appended whole, so the result can be longer than n.
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            r = RecvBuff(handle, buffer.data());
            if (r > 0) got.insert(got.end(), buffer.begin(), buffer.begin() + r);
        }
        // The result of the final read lets a caller tell an error from silence. It stays 0 if no
        // read was made.
        if (last) *last = r;
        return got;
    }

    vexo_test::TempDir root;
    std::unique_ptr<CardTerminal> terminal;
    std::unique_ptr<PtyLink> link;
};

TEST_F(SerialPort, OpensTheSlaveRaw8N1AtTheAskedRate) {
    Start();
    const long h = OpenPort(kPortType, "115200", nullptr);
    ASSERT_GT(h, 0);
    termios t;
    // The settings are read back from the slave side, so the checks see what OpenPort really
    // applied to the line.
    ASSERT_TRUE(link->SlaveSettings(&t));
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    // One comparison covers three settings: eight data bits, no parity bit and one stop bit.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    // Frames are binary. ICANON would hold bytes back until a line end, and ISIG would take a byte
    // such as 0x03 as an interrupt.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);
    // With flow control on, the bytes 0x11 and 0x13 would vanish from replies. ICRNL would turn
    // 0x0D into 0x0A.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INLCR | IGNCR | ICRNL), 0u);
    // Output processing would alter requests: ONLCR sends 0x0A as 0x0D 0x0A, which makes the frame
    // longer than announced.
    EXPECT_EQ(t.c_oflag & (OPOST | ONLCR | OCRNL), 0u);
    EXPECT_EQ(ClosePort(h), 0);
}

TEST_F(SerialPort, RefusesRatesOutsideTheListAndMissingDevices) {
    Start();
    EXPECT_EQ(OpenPort(kPortType, "12345", nullptr), -1);
    EXPECT_EQ(OpenPort("COM/dev/ttyUSB9", "9600", nullptr), -1);
    // Opening the same device after the refused rate also shows that the refusal left no open port
    // behind. A leftover one would be shared, and the rate would not be 9600.
    const long h = OpenPort(kPortType, "9600", nullptr);
    ASSERT_GT(h, 0);
    termios t;
    ASSERT_TRUE(link->SlaveSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), B9600);
    ClosePort(h);
}

TEST_F(SerialPort, ExchangesAFrameAssembledFromSplitReads) {
    Start({ParseFault("split:3@all")});
    const long h = OpenPort(kPortType, "115200", nullptr);
    ASSERT_GT(h, 0);
    Bytes request = kVersionRequest;
    EXPECT_EQ(SendBuff(h, request.data(), request.size()), long(request.size()));
    // The whole reply is compared, so a piece that is lost, repeated or out of order fails the
    // test.
    const Bytes expected = TerminalReply(0x7F01, kOk, Bytes(kVersionText, kVersionText + strlen(kVersionText)));
    EXPECT_EQ(Receive(h, expected.size(), 3000), expected);
    EXPECT_EQ(terminal->Requests(), std::vector<std::string>{kVersionRequestHex});
    EXPECT_EQ(ClosePort(h), 0);
}

TEST_F(SerialPort, ATransferWithoutABufferFailsAndLeavesThePortOpen) {
    Start();
    const long h = OpenPort(kPortType, "115200", nullptr);
    ASSERT_GT(h, 0);
    // -1 and not -3: the handle is known, only the transfer is refused.
    EXPECT_EQ(SendBuff(h, nullptr, 4), -1);
    Bytes request = kVersionRequest;
    ASSERT_EQ(SendBuff(h, request.data(), request.size()), long(request.size()));
    const Bytes expected = TerminalReply(0x7F01, kOk, Bytes(kVersionText, kVersionText + strlen(kVersionText)));
    // The request is already out, so the reply may be waiting on the line when this read is
    // refused. The next reads must still find it complete.
    EXPECT_EQ(RecvBuff(h, nullptr), -1);
    EXPECT_EQ(Receive(h, expected.size(), 3000), expected);  // nothing of the reply was taken
    EXPECT_EQ(ClosePort(h), 0);
}

TEST_F(SerialPort, SharesAnOpenPortAndWritesTheExtraBytesOnce) {
    Start();
    /* The extra bytes are the version request itself, so the terminal logs them. */
    std::string extra = kVersionRequestHex;
    const long h = OpenPort(kPortType, "115200", extra.data());
    ASSERT_GT(h, 0);
    // The second open names the same device and gets the same handle. Its rate and its extra bytes
    // are ignored.
    EXPECT_EQ(OpenPort(kPortType, "9600", extra.data()), h);
    // Waiting for a reply first makes sure the terminal has handled the extra bytes before its log
    // is counted.
    const Bytes reply = Receive(h, 14, 2000);
    EXPECT_GE(reply.size(), 14u);
    EXPECT_EQ(terminal->Requests().size(), 1u);
    termios t;
    ASSERT_TRUE(link->SlaveSettings(&t));
    EXPECT_EQ(cfgetospeed(&t), B115200);  // the second open changed nothing
    EXPECT_EQ(ClosePort(h), 0);
    EXPECT_EQ(ClosePort(h), -3);  // one close closes it for all
}

TEST_F(SerialPort, AnOddTrailingExtraCharacterIsDropped) {
    Start();
    // 28 digits and one more. Unlike asc2hex, which fills a missing digit with F, OpenPort leaves
    // the odd digit out, so 14 bytes go out and not 15.
    std::string extra = std::string(kVersionRequestHex) + "F";
    const long h = OpenPort(kPortType, "115200", extra.data());
    ASSERT_GT(h, 0);
    // Called only to wait until the terminal has answered, and so has logged the request.
    Receive(h, 14, 2000);
    EXPECT_EQ(terminal->Requests(), std::vector<std::string>{kVersionRequestHex});
    ClosePort(h);
}

TEST_F(SerialPort, AReadWithNothingToReadWaitsBrieflyWithoutSpinning) {
    Start();
    const long h = OpenPort(kPortType, "115200", nullptr);
    ASSERT_GT(h, 0);
    Bytes buffer(kPortBufferSize);
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    // 30 reads in at least 0.25 s means about 8 ms or more for each on average.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(RecvBuff(h, buffer.data()), -1);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    // User and system time of the whole process, all threads included. The microsecond difference
    // may be negative and the seconds make up for it: from 1.9 s to 2.1 s is 1 - 0.8 = 0.2 s.
    const double cpu = double(after.ru_utime.tv_sec - before.ru_utime.tv_sec + after.ru_stime.tv_sec -
                              before.ru_stime.tv_sec) +
                       double(after.ru_utime.tv_usec - before.ru_utime.tv_usec + after.ru_stime.tv_usec -
                              before.ru_stime.tv_usec) / 1e6;
    EXPECT_GE(wall, 0.25);       // each read waited for data
    EXPECT_LT(cpu, wall / 2);    // ... in poll, not in a loop
    ClosePort(h);
}

TEST_F(SerialPort, ATerminalThatHangsUpGivesErrorsNotAHang) {
    Start({ParseFault("hangup@1")});
    const long h = OpenPort(kPortType, "115200", nullptr);
    ASSERT_GT(h, 0);
    Bytes request = kVersionRequest;
    SendBuff(h, request.data(), request.size());
    long last = 0;
    const auto start = std::chrono::steady_clock::now();
    // With nothing arriving, Receive keeps reading for the full 500 ms, so the library is called
    // again and again on a line that is gone.
    EXPECT_TRUE(Receive(h, 1, 500, &last).empty());
    EXPECT_EQ(last, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // no hang
    EXPECT_EQ(SendBuff(h, request.data(), request.size()), -1);
    // The hang-up does not release the handle. ClosePort still finds it and returns 0, not -3.
    EXPECT_EQ(ClosePort(h), 0);
}

TEST_F(SerialPort, ApduPiecesArriveAsReadsOfTheirOwn) {
    Start({}, Protocol::Apdu);
    const long h = OpenPort(kPortType, "115200", nullptr);
    ASSERT_GT(h, 0);
    /* Announcement and APDU; the reads of the reply, one per RecvBuff. */
    auto exchange = [&](const Bytes& apdu) {
        // The last byte is the length of the APDU that follows: 6 bytes are announced as FF 00 45
        // 00 02 00 06. The APDU may go out only after the terminal has answered 90 00.
        Bytes announce = {0xFF, 0x00, 0x45, 0x00, 0x02, 0x00, uint8_t(apdu.size())};
        SendBuff(h, announce.data(), announce.size());
        EXPECT_EQ(Receive(h, 2, 2000), (Bytes{0x90, 0x00}));
        Bytes a = apdu;
        SendBuff(h, a.data(), a.size());
        std::vector<Bytes> reads;
        Bytes buffer(kPortBufferSize);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            const long r = RecvBuff(h, buffer.data());
            if (r <= 0) continue;
            reads.emplace_back(buffer.begin(), buffer.begin() + r);
            // A piece that ends in 61 xx has a successor, and one that ends in 90 00 is the last.
            // The check for fewer than 2 bytes comes first because the index r - 2 would otherwise
            // be negative.
            if (r < 2 || buffer[size_t(r - 2)] != 0x61) break;
        }
        return reads;
    };
    // The first two exchanges prepare slot 0x13 and their replies are not compared. The third
    // returns the card message that is long enough to be chained.
    exchange({0xFF, 0x00, 0x41, 0x00, 0x01, 0x13});
    exchange({0xFF, 0x00, 0x43, 0x00, 0x01, 0x01});
    const std::vector<Bytes> reads = exchange({0xFF, 0x10, 0x32, 0x00, 0x00});
    // The command's own reply comes first, then the 90 00 that closes the APDU exchange.
    Bytes expected = IdReply(kOk, IdBaseMessage());
    expected.insert(expected.end(), {0x90, 0x00});
    const std::vector<Bytes> pieces = ApduPieces(expected, 256);
    // A read hands over what the line holds: on a quiet line one piece, on a
    // loaded machine pieces written back to back may come in one read, but a
    // read never ends inside a piece and nothing is lost or repeated.
    std::vector<size_t> pieceEnds;
    // Running totals of the piece sizes: pieces of 258, 258 and 40 bytes would give the ends 258,
    // 516 and 556. After each read the bytes so far must add up to one of them.
    size_t at = 0;
    for (const Bytes& p : pieces) pieceEnds.push_back(at += p.size());
    Bytes joined;
    for (const Bytes& r : reads) {
        joined.insert(joined.end(), r.begin(), r.end());
        EXPECT_NE(std::find(pieceEnds.begin(), pieceEnds.end(), joined.size()), pieceEnds.end())
            << "a read ended inside a piece at byte " << joined.size();
    }
    Bytes whole;
    for (const Bytes& p : pieces) whole.insert(whole.end(), p.begin(), p.end());
    EXPECT_EQ(joined, whole);
    // With a single piece the checks above would pass without any chaining.
    EXPECT_GT(pieces.size(), 1u);
    ClosePort(h);
}

// The library has ten port slots for the whole process, so this test needs the earlier ones to
// have closed their ports.
TEST(SerialSlots, TheEleventhPortFindsNoSlot) {
    vexo_test::TempDir root;
    ASSERT_EQ(mkdir((root.path() + "/dev").c_str(), 0755), 0);
    std::vector<int> fds;
    for (int i = 0; i < 11; ++i) {
        int master, slave;
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        // Both ends stay open until the test is over, because a slave can no longer be opened once
        // its master is closed.
        fds.push_back(master);
        fds.push_back(slave);
        ASSERT_EQ(symlink(name, (root.path() + "/dev/tty" + std::to_string(i)).c_str()), 0);
    }
    setenv("VEXO_SYSROOT", root.path().c_str(), 1);
    std::vector<long> handles;
    for (int i = 0; i < 10; ++i) {
        handles.push_back(OpenPort(("COM/dev/tty" + std::to_string(i)).c_str(), "9600", nullptr));
        ASSERT_GT(handles.back(), 0) << i;
    }
    EXPECT_EQ(OpenPort("COM/dev/tty10", "9600", nullptr), -1);
    EXPECT_EQ(ClosePort(handles[3]), 0);
    // The device refused a moment ago opens as soon as one slot is free, so the refusal came from
    // the full table and not from the device.
    handles[3] = OpenPort("COM/dev/tty10", "9600", nullptr);
    EXPECT_GT(handles[3], 0);
    for (long h : handles) ClosePort(h);  // the slots are free again for the next case
    unsetenv("VEXO_SYSROOT");
    for (int fd : fds) close(fd);
}

}  // namespace
