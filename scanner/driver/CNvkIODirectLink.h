/* The direct network link: a USB scanner that a network USB server shares
 * over TCP. Every USB transfer of the scanner protocol travels as one
 * request and one reply, each led by a 52-byte header in the manner of
 * USB/IP. The link is plain, unauthenticated TCP, meant for loopback or a
 * trusted LAN; everything the server sends (greeting, headers, lengths,
 * sequence numbers, descriptors) is checked and bounded, and a reply that
 * does not fit its request fails the transfer. A receive waits 30 seconds
 * at most for data, and an exchange (its request and its whole reply) must
 * be done within 30 seconds and one more for every 64 KiB it carries, so
 * that a server that trickles its replies cannot hold the link; a cancel
 * gives the exchange in flight, and each later one, two seconds. Once a wait
 * has failed the link is given up. */
#ifndef OVRDRV_CNVKIODIRECTLINK_H
#define OVRDRV_CNVKIODIRECTLINK_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "IoObject.h"

namespace ovrdrv {

constexpr uint32_t kLinkHeaderSize = 52;
/* The least rate an exchange must keep past its first 30 seconds, in bytes
 * a second, and what a cancel leaves an exchange. */
constexpr uint64_t kLeastReplyRate = 64 * 1024;
constexpr int64_t kCancelGraceNs = 2000000000;

/* Request kinds of the link. */
enum NvkIOTYPE : uint32_t { kNvkCommand = 0, kNvkBulkIn = 1, kNvkBulkOut = 2, kNvkInterruptIn = 3 };

/* The 52-byte header, in host order. */
struct usbip_header {
    uint32_t command;
    uint32_t seqnum;
    uint32_t devid;
    uint32_t direction;
    uint32_t ep;
    uint16_t requestType;
    uint16_t reserved;
    uint32_t flagsOrStatus;
    uint32_t length;  // transfer length, or in a reply the actual length
    uint32_t startFrame;
    uint32_t packets;
    uint32_t intervalOrErrors;
    uint8_t setup[8];
};
static_assert(sizeof(usbip_header) == kLinkHeaderSize, "the link header is 52 bytes");

/* To or from the wire's byte order; -1 for a command other than 1 and 3. */
int usbip_header_correct_endian(usbip_header* header, bool toNetwork);
/* The header of a reply as it came off the wire (52 bytes), in host order;
 * false when it is not a return of the expected request. */
bool ParseReplyHeader(const uint8_t* wire, uint32_t seqnum, usbip_header* reply);

/* The greeting bytes a client reads at most. */
constexpr size_t kGreetingSize = 126;
/* CheckGreeting's answer to a server whose scanner another client holds. */
constexpr int kGreetingBusy = 6;

/* The server's greeting (n bytes, not ended) against the scanner's ids and
 * serial number: 0 when it names this scanner; 6 busy, 7 a real device
 * plugged in, 5 no device, 4 any other text. */
int CheckGreeting(const char* text, size_t n, uint16_t vid, uint16_t pid, const char* serial);

class CNvkClient_DIRECTLINK : public OvrObj {
public:
    /* readTimeout: seconds a receive waits for data (30 for the driver). */
    explicit CNvkClient_DIRECTLINK(int readTimeout = 30);
    ~CNvkClient_DIRECTLINK();
    CNvkClient_DIRECTLINK(const CNvkClient_DIRECTLINK&) = delete;
    CNvkClient_DIRECTLINK& operator=(const CNvkClient_DIRECTLINK&) = delete;

    /* Connects and checks the greeting: it must name this scanner. */
    bool Connect(const char* address, uint16_t port, uint16_t vid, uint16_t pid, const char* serial,
                 int receiveTimeout);
    void Disconnect();
    int SyncRead(uint8_t* buffer, uint32_t length);
    int SyncWrite(const uint8_t* buffer, uint32_t length);
    void SetEndpointAddress(uint8_t bulkIn, uint8_t bulkOut, uint8_t interruptIn);
    void SetBulkMaxTransferSize(uint32_t size) { maxTransfer_ = size; }
    int packNvkHeader(usbip_header* header, uint32_t kind, uint32_t length);
    bool Io(uint32_t kind, uint8_t* buffer, uint32_t length);
    /* One descriptor request; its reply data into buffer (length bytes). */
    bool GetDescriptor(const uint8_t setup[8], uint8_t* buffer, uint32_t length);
    bool connected() const { return socket_ >= 0; }
    /* Takes a connected socket whose greeting was checked (tests, fuzzing),
     * and gives it back without closing it. */
    void Adopt(int fd);
    int Release();
    /* From any thread: the exchange in flight and every later one must be
     * done within two seconds of the cancel or of their start, until
     * ResumeWaits; a wait that runs wakes up for it. A cancel again before
     * ResumeWaits keeps the first one's time. */
    void CancelWaits();
    void ResumeWaits();

private:
    bool Exchange(usbip_header& request, const uint8_t* out, uint8_t* in, uint32_t inLength);
    /* The end (steady clock, ns) of a transfer of `bytes` that starts now. */
    int64_t Bound(uint64_t bytes) const;
    /* Waits for the socket up to the receive time-out, the bound and a
     * cancel's end; false (logged) when one of them passes first. */
    bool Wait(bool forWrite, int64_t bound);
    /* A transfer that timed out leaves the link out of step, and a server
     * that let it time out will not answer the next one either: the
     * connection is closed, so that no later transfer waits again. */
    void GiveUp();

    int socket_ = -1;
    uint8_t bulkIn_ = 0, bulkOut_ = 0, interruptIn_ = 0;
    uint32_t seqnum_ = 0;
    uint32_t maxTransfer_ = 0;
    int readTimeout_;
    int wake_;                         // an eventfd a cancel writes
    std::atomic<bool> cancelled_{false};
    std::atomic<int64_t> cancelAt_{0};
    int64_t exchangeStart_ = 0;        // of the exchange in flight
    int64_t exchangeBound_ = 0;        // its end; 0 outside an exchange
};

/* The endpoints of the first interface that is not a printer's. */
struct LinkEndpoints {
    uint8_t bulkIn = 0, bulkOut = 0, interruptIn = 0;
};
/* The listing's three descriptor requests and the endpoints they give;
 * false when a reply fails or the configuration is not 9 to 4096 bytes. */
bool ReadLinkDescriptors(CNvkClient_DIRECTLINK& client, LinkEndpoints* endpoints);
/* Every descriptor's length is checked against the configuration's bytes. */
LinkEndpoints FindLinkEndpoints(const uint8_t* config, uint32_t total);

class CNvkIO_DIRECTLINK : public IoObject {
public:
    CNvkIO_DIRECTLINK();
    ~CNvkIO_DIRECTLINK() override;

    /* The one scanner of the device file, if its server answers for it. */
    static void GetDeviceList(OvraDrvDeviceInformation** records, uint32_t* count);
    static IoObject* Create(const OvraDrvDeviceInformation* record);

    bool InitializeDevice(const OvraDrvDeviceInformation* info) override;
    bool TerminateDevice() override;
    bool CheckDevice() override;
    bool DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override;
    bool GetButtonStatus(uint8_t* out) override;
    const char* AddressText() override { return address_; }
    void CancelWaits() override;
    void ResumeWaits() override;

protected:
    bool ReadyForIo() override;
    bool SendCommandBlock(const uint8_t* block) override;
    bool ReadData(uint8_t* data, uint32_t length) override;
    bool WriteData(const uint8_t* data, uint32_t length) override;

private:
    CNvkClient_DIRECTLINK* client_ = nullptr;
    char address_[64] = "";
    uint8_t connected_ = 0;
};

}  // namespace ovrdrv

#endif
