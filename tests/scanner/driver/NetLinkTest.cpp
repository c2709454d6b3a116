/* The direct network link against the emulator's network front: the
 * greeting, the 52-byte headers, bulk-in reads split at the maximum
 * transfer size, the checks of what the server sends (sequence number,
 * status, actual length, descriptor lengths) and a server that breaks one
 * request (wrong sequence number, short length, closed socket, silence,
 * silence after a header), after which a timed-out link is given up; and
 * the device file that names the server. */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "CNvkIODirectLink.h"
#include "DriverLog.h"
#include "DriverTestSupport.h"
#include "ExportSession.h"
#include "NuvikDeviceFile.h"
#include "dbg.h"

using namespace ovrdrv;
using namespace ovrdrv_test;
using vexo_emu::gen2::NetFault;
using vexo_emu::gen2::NetLinkServer;

namespace {

constexpr uint16_t kVid = 0x0638, kPid = 0x2D2B;
const char* const kSerial = "D110EMU0001";

/* A READ command block of a raw-data code, control id 0. */
std::vector<uint8_t> ReadBlock(uint16_t code, uint32_t length) {
    return {0xA8, 0, 0, uint8_t(code >> 8), uint8_t(code), 0, 0, uint8_t(length >> 24), uint8_t(length >> 16),
            uint8_t(length >> 8), uint8_t(length), 0};
}

struct LinkServer {
    explicit LinkServer(std::string greeting = "", bool silent = false)
        : scanner(vexo_emu::gen2::SentrelD110()), server(scanner, std::move(greeting), silent) {
        EnableDriverLog(dir);
    }
    bool Connect(CNvkClient_DIRECTLINK& client, const char* serial = kSerial, uint16_t pid = kPid) {
        return client.Connect("127.0.0.1", server.port(), kVid, pid, serial, 3);
    }
    vexo_test::TempDir dir;
    Scanner scanner;
    NetLinkServer server;
};

}  // namespace

TEST(NetLink, GreetingsThatRefuse) {
    for (const char* greeting : {"BUSY", "busy", "BUSY_2", "NODEVICE", "HAVEREALDEVICEPLUGIN", "hello",
                                 "638&2d2b", "638&2d2c&d110emu0001", "ffff&2d2b&d110emu0001"}) {
        LinkServer link(greeting);
        CNvkClient_DIRECTLINK client(1);
        EXPECT_FALSE(link.Connect(client)) << greeting;
        EXPECT_FALSE(client.connected()) << greeting;
    }
}

/* The scanner belongs to one connection at a time: the server tells a
 * second one "BUSY" (the client notes a device in use), and serves the
 * next one once the first has closed. */
TEST(NetLink, ASecondConnectionIsToldTheScannerIsBusy) {
    LinkServer link;
    CNvkClient_DIRECTLINK first(1), second(1), third(1);
    ASSERT_TRUE(link.Connect(first));
    const uint32_t inUse = IoObject::DevicesInUseNoted();
    EXPECT_FALSE(link.Connect(second));
    EXPECT_EQ(IoObject::DevicesInUseNoted(), inUse + 1);
    EXPECT_EQ(link.server.refused(), 1u);
    first.Disconnect();
    EXPECT_TRUE(link.Connect(third));
    EXPECT_EQ(link.server.connections(), 2u);
}

TEST(NetLink, GreetingOfTheScanner) {
    /* Lower-case ids without leading zeros, the serial number compared
     * without case and read up to the first white space. */
    for (const char* greeting : {"638&2d2b&d110emu0001", "638&2d2b&D110EMU0001\r\n", "0638&2D2B&d110emu0001 "}) {
        LinkServer link(greeting);
        CNvkClient_DIRECTLINK client(1);
        EXPECT_TRUE(link.Connect(client)) << greeting;
    }
}

TEST(NetLink, CheckGreetingStatuses) {
    EXPECT_EQ(CheckGreeting("BUSY", 4, kVid, kPid, kSerial), 6);
    EXPECT_EQ(CheckGreeting("busy_x", 6, kVid, kPid, kSerial), 6);
    EXPECT_EQ(CheckGreeting("nodevice", 8, kVid, kPid, kSerial), 5);
    /* The refusals are the texts themselves: with a line end they are no
     * refusal the link knows, only a greeting that does not match. */
    EXPECT_EQ(CheckGreeting("nodevice\n", 9, kVid, kPid, kSerial), 4);
    EXPECT_EQ(CheckGreeting("BUSY\r\n", 6, kVid, kPid, kSerial), 4);
    EXPECT_EQ(CheckGreeting("HaveRealDevicePlugin", 20, kVid, kPid, kSerial), 7);
    EXPECT_EQ(CheckGreeting("638&2d2b&d110emu0001", 20, kVid, kPid, kSerial), 0);
    EXPECT_EQ(CheckGreeting("638&2d2b&d110emu0001", 20, kVid, kPid, nullptr), 4);
    /* The text is read no further than its size, and never past 126 bytes. */
    EXPECT_EQ(CheckGreeting("638&2d2b&d110emu0001TRAILING", 20, kVid, kPid, kSerial), 0);
    std::string longText(4096, 'A');
    EXPECT_EQ(CheckGreeting(longText.data(), longText.size(), kVid, kPid, kSerial), 4);
    std::string longSerial = "638&2d2b&" + std::string(200, 'S');
    EXPECT_EQ(CheckGreeting(longSerial.data(), longSerial.size(), kVid, kPid, std::string(200, 'S').c_str()), 4);
    EXPECT_EQ(CheckGreeting("", 0, kVid, kPid, kSerial), 4);
}

TEST(NetLink, ASilentServerFailsTheConnection) {
    LinkServer link("", true);
    CNvkClient_DIRECTLINK client(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.Connect(client));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LE(seconds.count(), 5);
}

TEST(NetLink, BulkInIsSplitAtTheMaximumTransferSize) {
    LinkServer link;
    CNvkClient_DIRECTLINK client(1);
    ASSERT_TRUE(link.Connect(client));
    client.SetEndpointAddress(1, 2, 3);
    client.SetBulkMaxTransferSize(0x20000);
    std::vector<uint8_t> block = ReadBlock(0x009A, 300000);
    ASSERT_TRUE(client.Io(kNvkCommand, block.data(), 12));
    std::vector<uint8_t> data(300000);
    ASSERT_TRUE(client.Io(kNvkBulkIn, data.data(), uint32_t(data.size())));
    uint8_t status[3] = {};
    ASSERT_TRUE(client.Io(kNvkBulkIn, status, 3));
    EXPECT_EQ(status[2], 0);
    EXPECT_EQ(data[299999], uint8_t(299999 % 251));
    std::vector<uint32_t> lengths;
    for (const vexo_emu::gen2::NetRequest& r : link.server.requests()) lengths.push_back(r.length);
    EXPECT_EQ(lengths, (std::vector<uint32_t>{12, 131072, 131072, 37856, 3}));
    /* The emulator's --stats report counts them. */
    EXPECT_EQ(link.server.WithScanner([](Scanner& sc) { return sc.sheetCounter().Report(); }),
              "connection 1: 0 sheets fed, 5 requests\n");
    /* Sequence numbers count up from 1; the command is request type 23
     * on endpoint 0, the data phase request type 9 on the bulk-in one. */
    const std::vector<vexo_emu::gen2::NetRequest> r = link.server.requests();
    EXPECT_EQ(r[0].seqnum, 1u);
    EXPECT_EQ(r[4].seqnum, 5u);
    EXPECT_EQ(r[0].requestType, 23);
    EXPECT_EQ(r[0].ep, 0u);
    EXPECT_EQ(r[1].requestType, 9);
    EXPECT_EQ(r[1].ep, 1u);
    EXPECT_EQ(r[1].direction, 1u);
}

/* A rate limit holds the link's data to that many bytes a second. */
TEST(NetLink, ARateLimitHoldsTheDataToItsRate) {
    LinkServer link;
    link.server.SetRateLimit(2000000);
    CNvkClient_DIRECTLINK client(1);
    ASSERT_TRUE(link.Connect(client));
    client.SetEndpointAddress(1, 2, 3);
    std::vector<uint8_t> block = ReadBlock(0x009A, 600000);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Io(kNvkCommand, block.data(), 12));
    std::vector<uint8_t> data(600000);
    ASSERT_TRUE(client.Io(kNvkBulkIn, data.data(), uint32_t(data.size())));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.2);
    EXPECT_EQ(data[599999], uint8_t(599999 % 251));
}

TEST(NetLink, AReplyThatDoesNotFitItsRequestFails) {
    const struct {
        NetFault::Kind kind;
        const char* name;
    } faults[] = {{NetFault::WrongSeqnum, "seqnum"}, {NetFault::ShortLength, "short"}, {NetFault::Close, "close"},
                  {NetFault::Silent, "silent"}};
    for (const auto& f : faults) {
        LinkServer link;
        NetFault fault;
        fault.kind = f.kind;
        fault.connection = 1;
        fault.request = 2;
        link.server.AddFault(fault);
        CNvkClient_DIRECTLINK client(1);
        ASSERT_TRUE(link.Connect(client)) << f.name;
        client.SetEndpointAddress(1, 2, 3);
        std::vector<uint8_t> block = ReadBlock(0x009A, 1000);
        ASSERT_TRUE(client.Io(kNvkCommand, block.data(), 12)) << f.name;
        std::vector<uint8_t> data(1000);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Io(kNvkBulkIn, data.data(), 1000)) << f.name;
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LE(seconds.count(), 4) << f.name;
    }
}

/* A receive that times out, whether no reply came or its header came and
 * its data did not, gives the link up: every later transfer fails at once,
 * and none reaches the server to wait for its answer again. */
TEST(NetLink, AReceiveThatTimesOutGivesTheLinkUp) {
    for (const NetFault::Kind kind : {NetFault::Silent, NetFault::HeaderOnly}) {
        SCOPED_TRACE(kind == NetFault::Silent ? "silent" : "header");
        LinkServer link;
        NetFault fault;
        fault.kind = kind;
        fault.connection = 1;
        fault.request = 2;
        link.server.AddFault(fault);
        CNvkClient_DIRECTLINK client(1);
        ASSERT_TRUE(link.Connect(client));
        client.SetEndpointAddress(1, 2, 3);
        std::vector<uint8_t> block = ReadBlock(0x009A, 1000);
        ASSERT_TRUE(client.Io(kNvkCommand, block.data(), 12));
        std::vector<uint8_t> data(1000);
        EXPECT_FALSE(client.Io(kNvkBulkIn, data.data(), 1000));
        EXPECT_FALSE(client.connected());
        const size_t requests = link.server.requests().size();
        EXPECT_EQ(requests, 2u);
        EXPECT_FALSE(client.Io(kNvkCommand, block.data(), 12));
        EXPECT_FALSE(client.Io(kNvkBulkIn, data.data(), 1000));
        EXPECT_EQ(link.server.requests().size(), requests);
    }
}

namespace {

/* An exchange on a thread of its own, with `meanwhile` run once it has
 * begun: its result and whether it ended within `guard` seconds (a hang
 * guard); one still running then is ended by stopping the server. */
struct Threaded {
    bool ended = false, ok = false;
};
Threaded ExchangeOnAThread(LinkServer& link, const std::function<bool()>& exchange, int guard,
                           const std::function<void()>& meanwhile = {}) {
    auto result = std::async(std::launch::async, exchange);
    if (meanwhile) meanwhile();
    Threaded t;
    t.ended = result.wait_for(std::chrono::seconds(guard)) == std::future_status::ready;
    if (!t.ended) link.server.Stop();
    t.ok = result.get();
    return t;
}

/* A server whose fault hits the second request (a bulk-in read of `bytes`
 * after a READ block), and a client connected to it; the driver's log on. */
struct FaultyLink {
    FaultyLink(NetFault::Kind kind, uint32_t bytes, int timeout, uint32_t rate = 1) : client(timeout), data(bytes) {
        ovrshared::TerminateDbg();
        ovrshared::InitializeDbg(kDrvDbgProfile);
        NetFault fault;
        fault.kind = kind;
        fault.request = 2;
        fault.rate = rate;
        link.server.AddFault(fault);
        connected = link.Connect(client);
        client.SetEndpointAddress(1, 2, 3);
        std::vector<uint8_t> block = ReadBlock(0x009A, bytes);
        connected = connected && client.Io(kNvkCommand, block.data(), 12);
    }
    ~FaultyLink() { ovrshared::TerminateDbg(); }
    bool Read() { return client.Io(kNvkBulkIn, data.data(), uint32_t(data.size())); }
    std::string Log() const { return DriverLog(link.dir); }
    LinkServer link;
    CNvkClient_DIRECTLINK client;
    std::vector<uint8_t> data;
    bool connected = false;
};

}  // namespace

/* A server that trickles its replies cannot hold the link: an exchange
 * must be done within the receive time-out and a second for every 64 KiB
 * it carries. A reply at three times that least rate, longer than the
 * time-out, comes through; one at a byte a second, each byte well within
 * the receive time-out, fails at the bound and gives the link up. At fixed
 * numbers: a read of 327,576 bytes is an exchange of 327,680 (both headers
 * with it), five times 64 KiB, so with a time-out of 1 s it has 6 s; its
 * reply trickled over 5 s comes through, over 7.5 s it fails at the 6 s. */
TEST(NetLink, AnExchangeMustKeepTheLeastRate) {
    const struct {
        int timeout;
        uint32_t rate, bytes;
        bool ok;
    } cases[] = {{2, 3 * uint32_t(kLeastReplyRate), 3 * 1024 * 1024 / 2, true},
                 {2, 1, 1000, false},
                 {1, 65526, 327576, true},
                 {1, 43684, 327576, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes at " << c.rate << " bytes a second");
        FaultyLink f(NetFault::Trickle, c.bytes, c.timeout, c.rate);
        ASSERT_TRUE(f.connected);
        const Threaded t = ExchangeOnAThread(f.link, [&] { return f.Read(); }, 100);
        EXPECT_TRUE(t.ended) << "still waiting on a trickle";
        EXPECT_EQ(t.ok, c.ok);
        EXPECT_EQ(f.client.connected(), c.ok);
        if (c.ok) EXPECT_EQ(f.data[c.bytes - 1], uint8_t((c.bytes - 1) % 251));
        else EXPECT_NE(f.Log().find(" the exchange was not done within its time"), std::string::npos) << f.Log();
    }
}

/* The bound is the whole exchange's, not each receive's: a reply whose
 * header and data each trickle in within a receive's own allowance (52
 * bytes at 20 bytes a second: 2.6 s each, against 4 s and a little)
 * fails once the exchange has taken its 4 s; at twice the rate (2.6 s in
 * all) it comes through. */
TEST(NetLink, TheBoundHoldsForTheHeaderAndTheDataTogether) {
    for (const uint32_t rate : {40u, 20u}) {
        SCOPED_TRACE(testing::Message() << rate << " bytes a second");
        FaultyLink f(NetFault::Trickle, 52, 4, rate);
        ASSERT_TRUE(f.connected);
        const Threaded t = ExchangeOnAThread(f.link, [&] { return f.Read(); }, 60);
        EXPECT_TRUE(t.ended) << "still waiting on a trickle";
        EXPECT_EQ(t.ok, rate == 40);
        EXPECT_EQ(f.client.connected(), rate == 40);
        if (rate == 40) EXPECT_EQ(f.data[51], uint8_t(51));
        else EXPECT_NE(f.Log().find(" the exchange was not done within its time"), std::string::npos) << f.Log();
    }
}

/* A cancel from another thread wakes an exchange that waits on a silent,
 * trickling or half-answering server: it fails within the cancel's two
 * seconds, not at the 30-second time-out, and the link is given up. */
TEST(NetLink, ACancelWakesAnExchangeThatWaits) {
    for (const NetFault::Kind kind : {NetFault::Silent, NetFault::Trickle, NetFault::HeaderOnly}) {
        SCOPED_TRACE(int(kind));
        FaultyLink f(kind, 1000, 30);
        ASSERT_TRUE(f.connected);
        const Threaded t = ExchangeOnAThread(f.link, [&] { return f.Read(); }, 20, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            f.client.CancelWaits();
        });
        EXPECT_TRUE(t.ended) << "the cancel did not wake the wait";
        EXPECT_FALSE(t.ok);
        EXPECT_FALSE(f.client.connected());
        EXPECT_NE(f.Log().find(" the scan was cancelled while the link waited"), std::string::npos) << f.Log();
    }
}

/* A cancel sent again and again while the exchange waits (the backend asks
 * every quarter second until its commands end) keeps the first cancel's
 * two seconds: the exchange fails within them (20 s here, ten times over),
 * not when the cancels stop (25 s). */
TEST(NetLink, ACancelSentAgainKeepsTheFirstOnesTime) {
    FaultyLink f(NetFault::Silent, 1000, 30);
    ASSERT_TRUE(f.connected);
    std::atomic<bool> over{false};
    const auto t0 = std::chrono::steady_clock::now();
    double took = -1;
    const Threaded t = ExchangeOnAThread(f.link, [&] {
        const bool ok = f.Read();
        took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        over = true;
        return ok;
    }, 60, [&] {
        for (int k = 0; k < 250 && !over; ++k) {
            f.client.CancelWaits();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_FALSE(t.ok);
    EXPECT_LT(took, 20) << "each cancel moved the exchange's end";
}

/* After a cancel, a server that answers at once still gets its exchanges
 * through (the job's end goes on), each within its own two seconds, also
 * one that begins long after the cancel; once the waits resume, a slow
 * reply may take the receive time-out again. */
TEST(NetLink, ACancelLeavesALinkThatAnswers) {
    LinkServer link;
    CNvkClient_DIRECTLINK client(4);
    ASSERT_TRUE(link.Connect(client));
    client.SetEndpointAddress(1, 2, 3);
    client.CancelWaits();
    std::vector<uint8_t> block = ReadBlock(0x009A, 1000), data(1000);
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(client.Io(kNvkCommand, block.data(), 12));
        ASSERT_TRUE(client.Io(kNvkBulkIn, data.data(), 1000));
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    /* A reply of three seconds: past a cancel's two, within the time-out. */
    client.ResumeWaits();
    ASSERT_TRUE(client.Io(kNvkCommand, block.data(), 12));
    link.server.SetRateLimit(1000 / 3);
    EXPECT_TRUE(client.Io(kNvkBulkIn, data.data(), 1000));
}

/* A wait woken with nothing to read (the server's urgent byte wakes it)
 * fails at once, as a receive that would block again ("recv timeout"),
 * rather than waiting again and again for data that do not come. */
TEST(NetLink, AWaitWokenWithoutDataFailsAtOnce) {
    FaultyLink f(NetFault::Urgent, 1000, 30);
    ASSERT_TRUE(f.connected);
    const Threaded t = ExchangeOnAThread(f.link, [&] { return f.Read(); }, 20);
    EXPECT_TRUE(t.ended) << "the wait went on";
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(f.client.connected());
    EXPECT_NE(f.Log().find(" recv timeout"), std::string::npos) << f.Log();
}

TEST(NetLink, ReplyHeaders) {
    uint8_t wire[kLinkHeaderSize] = {};
    auto put = [&wire](size_t at, uint32_t v) {
        const uint32_t n = htonl(v);
        std::memcpy(wire + at, &n, 4);
    };
    usbip_header reply;
    put(0, 3);
    put(4, 7);
    put(28, 100);
    EXPECT_TRUE(ParseReplyHeader(wire, 7, &reply));
    EXPECT_EQ(reply.length, 100u);
    EXPECT_FALSE(ParseReplyHeader(wire, 8, &reply));  // another request's reply
    put(24, 1);                                       // a failed transfer
    EXPECT_FALSE(ParseReplyHeader(wire, 7, &reply));
    put(24, 0);
    put(0, 2);  // not a reply
    EXPECT_FALSE(ParseReplyHeader(wire, 7, &reply));
    usbip_header h = {};
    h.command = 2;
    EXPECT_EQ(usbip_header_correct_endian(&h, true), -1);
}

TEST(NetLink, DescriptorsAreBoundedByTheirLengths) {
    /* The emulated configuration: one interface with three endpoints. */
    std::vector<uint8_t> d = vexo_emu::gen2::UsbDescriptors(vexo_emu::gen2::SentrelD110());
    const std::vector<uint8_t> config(d.begin() + 18, d.end());
    LinkEndpoints e = FindLinkEndpoints(config.data(), uint32_t(config.size()));
    EXPECT_EQ(e.bulkIn, 1);
    EXPECT_EQ(e.bulkOut, 2);
    EXPECT_EQ(e.interruptIn, 3);
    /* A descriptor that claims more than is there ends the walk. */
    std::vector<uint8_t> cut = config;
    cut[9] = 200;
    e = FindLinkEndpoints(cut.data(), uint32_t(cut.size()));
    EXPECT_EQ(e.bulkIn, 0);
    /* A zero length never loops. */
    cut[9] = 0;
    e = FindLinkEndpoints(cut.data(), uint32_t(cut.size()));
    EXPECT_EQ(e.bulkIn, 0);
    /* A printer interface first: the scanner's is the second. */
    vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
    p.printerInterfaceFirst = true;
    d = vexo_emu::gen2::UsbDescriptors(p);
    const std::vector<uint8_t> composite(d.begin() + 18, d.end());
    e = FindLinkEndpoints(composite.data(), uint32_t(composite.size()));
    EXPECT_EQ(e.bulkIn, 1);
    EXPECT_EQ(e.bulkOut, 2);
}

TEST(NetLink, TheListingReadsTheDeviceFileAndTheDescriptors) {
    NetScanner net;
    OvraDrvDeviceInformation* records = nullptr;
    uint32_t count = 0;
    CNvkIO_DIRECTLINK::GetDeviceList(&records, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(records[0].Info.LinkType, LINK_VIRTUAL);
    EXPECT_EQ(records[0].Info.Address.Usb.wVID, kVid);
    EXPECT_EQ(records[0].Info.Address.Usb.wPID, kPid);
    EXPECT_STREQ(records[0].Info.szSerialNumber, kSerial);
    EXPECT_STREQ(records[0].szServerAddress, "127.0.0.1");
    EXPECT_EQ(records[0].wServerPort, net.server.port());
    EXPECT_EQ(records[0].bBulkInEndpoint, 1);
    EXPECT_EQ(records[0].bBulkOutEndpoint, 2);
    EXPECT_EQ(records[0].bInterruptInEndpoint, 3);
    EXPECT_EQ(records[0].dwBulkMaxTransferSize, 0x20000u);
    delete[] records;
    /* Device type 1 halves the transfer size. */
    vexo_emu::gen2::WriteNuvikFile(net.dir.path(), vexo_emu::gen2::SentrelD110(), net.server.port(), 1);
    CNvkIO_DIRECTLINK::GetDeviceList(&records, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(records[0].dwBulkMaxTransferSize, 0x10000u);
    delete[] records;
}

TEST(NetLink, DeviceFilesThatAreRefused) {
    vexo_test::TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    EnableDriverLog(dir);
    std::filesystem::create_directories(dir.file("Documents/Nuvik"));
    const std::string file = dir.file("Documents/Nuvik/Nuvik.json");
    auto with = [](const std::string& serial, const std::string& ip, const std::string& extra = "") {
        return "{\"VendorName\":\"VEXO\",\"ProductName\":\"D110\",\"SerialNo\":\"" + serial +
               "\",\"VID\":\"638\",\"PID\":\"2d2b\",\"IpAddr\":\"" + ip + "\",\"ScSiPort\":\"7000\"" + extra + "}";
    };
    NuvikDevice d;
    vexo_test::WriteFile(file, with("S1", "127.0.0.1"));
    ASSERT_TRUE(ReadNuvikDeviceFile(&d));
    EXPECT_EQ(d.port, 7000);
    EXPECT_EQ(d.vid, kVid);
    EXPECT_EQ(d.deviceType, 0);
    /* JSON white space of every kind between the tokens. */
    vexo_test::WriteFile(file, "{\t\"VendorName\" :\r\n\"VEXO\",\"ProductName\":\"D110\",\"SerialNo\":\"S1\",\"VID\":"
                               "\"638\",\"PID\":\"2d2b\",\"IpAddr\":\"127.0.0.1\",\"ScSiPort\":\"7000\"}");
    EXPECT_TRUE(ReadNuvikDeviceFile(&d));
    for (const std::string& bad : {with("a/b", "127.0.0.1"), with("..", "127.0.0.1"), with("S1", "localhost"),
                                   with("S1", "127.0.0.1.5"), with(std::string(200, 'S'), "127.0.0.1"),
                                   std::string("{\"VendorName\":\"VEXO\"}"), std::string("not json"),
                                   std::string("")}) {
        vexo_test::WriteFile(file, bad);
        EXPECT_FALSE(ReadNuvikDeviceFile(&d)) << bad;
    }
    /* A key that only starts like a wanted one is not taken for it. */
    vexo_test::WriteFile(file, "{\"SerialNumber\":\"X\"," + with("S2", "127.0.0.1").substr(1));
    ASSERT_TRUE(ReadNuvikDeviceFile(&d));
    EXPECT_EQ(d.serialNo, "S2");
    unlink(file.c_str());
    EXPECT_FALSE(ReadNuvikDeviceFile(&d));
}

/* The device file is logged line by line, in pieces of at most 64 characters. */
TEST(NetLink, TheDeviceFileIsLoggedLineByLine) {
    vexo_test::TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    EnableDriverLog(dir);
    ASSERT_EQ(OvrInitializeDriver(kApp), 0);  // no device file yet: the start only opens the log
    std::filesystem::create_directories(dir.file("Documents/Nuvik"));
    const std::string first = "{\"VendorName\":\"VEXO\",";
    const std::string second = "\"ProductName\":\"D110\",\"SerialNo\":\"S1\",\"VID\":\"638\",\"PID\":\"2d2b\","
                               "\"IpAddr\":\"127.0.0.1\",\"ScSiPort\":\"7000\"}";
    vexo_test::WriteFile(dir.file("Documents/Nuvik/Nuvik.json"), first + "\n" + second);
    NuvikDevice d;
    EXPECT_TRUE(ReadNuvikDeviceFile(&d));
    OvrTerminateDriver(kApp);
    const std::string log = DriverLog(dir);
    EXPECT_NE(log.find(" " + first + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(" " + second.substr(0, 64) + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(" " + second.substr(64) + "\r\n"), std::string::npos);
}

TEST(NetLink, ExportsWhenTheServerIsBusy) {
    vexo_test::TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    EnableDriverLog(dir);
    Scanner scanner(vexo_emu::gen2::SentrelD110());
    NetLinkServer server(scanner, "BUSY");
    vexo_emu::gen2::WriteNuvikFile(dir.path(), scanner.profile(), server.port());
    ASSERT_EQ(OvrInitializeDriver(kApp), 0);
    DEVLIST* list = nullptr;
    long count = -1;
    ASSERT_EQ(OvrGetDeviceList(kApp, &list, &count), 0);
    EXPECT_EQ(count, 0);
    int handle = 0;
    EXPECT_EQ(OvrInitializeDevice(kApp, nullptr, &handle), -2001);  // "Scanner Busy", not "not find scanner"
    OvrMemFree(kApp, list);
    OvrTerminateDriver(kApp);
    EXPECT_NE(DriverLog(dir).find("status = 6"), std::string::npos);
}

/* The button state is a bulk-in answer of 20 bytes whose bytes 4 to 11, all
 * eight, are the state. */
TEST(NetLink, TheButtonStateIsEightBytesOfABulkInAnswer) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    s.served.server()->WithScanner([](Scanner& sc) {
        sc.PushButton({1, 2, 3, 4, 5, 6, 7, 8});
        return 0;
    });
    std::vector<uint8_t> out(8, 0xEE);
    ASSERT_TRUE(s.item()->pIo->GetButtonStatus(out.data()));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(NetLink, TheServerGoesAwayDuringAnExport) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    s.served.server()->Stop();
    DEVICEABILITY_VER200* a = nullptr;
    EXPECT_EQ(OvrGetDeviceAbility(kApp, &s.handle, &a), 0);  // from the inquiry kept at the open
    OvrMemFree(kApp, a);
    void* record = nullptr;
    EXPECT_LT(OvrReadNVMData(kApp, &s.handle, &record, 0, nullptr), 0);
    EXPECT_EQ(record, nullptr);
    EXPECT_LT(OvrDeviceStatus(kApp, &s.handle), 0);
}
