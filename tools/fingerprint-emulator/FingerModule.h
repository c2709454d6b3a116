/* The emulated fingerprint module: its package protocol, commands and
 * stores, independent of the transport. PtyLink carries its bytes over a
 * pseudo-terminal (the serial module), UsbLink over the shared usbfs bus
 * (vendor control plus bulk, or the mass-storage channel).
 *
 * The host's bytes come in through Receive (a serial stream, or one bulk
 * OUT transfer); what the module sends waits in a queue that Take empties
 * as the bytes fall due. On USB and mass storage, Announce tells the module
 * the byte count of the next transfer: a reply package is then padded to it,
 * a feature upload cut or padded to it, and a raw feature download expects
 * that many bytes. Every package in either direction is logged. */
#ifndef VEXO_FINGER_EMU_FINGER_MODULE_H
#define VEXO_FINGER_EMU_FINGER_MODULE_H

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Faults.h"
#include "Wire.h"

namespace vexo_finger_emu {

using Clock = std::chrono::steady_clock;

enum class Channel { Serial, Usb, UDisk };

constexpr uint32_t kDefaultAddress = 0xFFFFFFFF;
constexpr size_t kNotepadPages = 16, kNotepadPageSize = 32;
constexpr size_t kInfoPageSize = 512;
constexpr int kNoFinger = -1;

/* Confirmation codes the module answers with. */
constexpr uint8_t kOk = 0x00, kBadPackage = 0x01, kNoFingerOnSensor = 0x02, kNoMatch = 0x08, kNotFound = 0x09,
                  kCombineFailed = 0x0A, kOutOfRange = 0x0B, kEmptyPage = 0x0C, kUploadFailed = 0x0D,
                  kImageUploadFailed = 0x0F, kDeleteFailed = 0x10, kWrongPassword = 0x13, kNoImage = 0x15,
                  kBadRegister = 0x1A, kBadRegisterValue = 0x1B, kBadNotepadPage = 0x1C, kLibraryFull = 0x1F;

struct ModuleOptions {
    Channel channel = Channel::Serial;
    uint32_t address = kDefaultAddress;
    uint32_t seed = 1;                 // the random numbers
    std::vector<int> fingers = {1};    // the finger (image seed) at each capture, the last repeats; kNoFinger
    int matchScore = 136;              // Match's score for two features of one finger
    int searchScore = 88;              // Search's and Identify's score when found
    int capacity = 300;                // template library pages
    size_t templateSize = 512;         // bytes of a feature made by the module
    int packageSizeCode = 2;           // register 6: 0..3 give 32, 64, 128, 256 bytes a data package
    uint8_t burnAck = kOk;             // the acknowledge of a code download
    std::vector<Fault> faults;
    std::string logPath;               // appended to, one line a package or transfer
};

/* The data package size of a size code. */
size_t PackageSize(int code);

class FingerModule {
public:
    explicit FingerModule(ModuleOptions options);

    /* Host to module. */
    void Receive(const uint8_t* data, size_t n);
    /* The byte count of the next USB or mass-storage transfer. */
    void Announce(size_t n);
    /* Module to host: at most max bytes that are due at now. */
    Bytes Take(size_t max, Clock::time_point now);
    /* When the next waiting byte falls due; time_point::max() when none wait. */
    Clock::time_point NextDue() const;
    /* A hangup fault fell due: the module is gone. */
    bool HungUp() const;
    /* USB: the control request announcing the next read stalls. */
    bool ControlStalls() const;
    /* The command packages received so far. */
    uint32_t RequestCount() const;
    /* Mass storage: the status-block faults of the index-th read from the
     * module (read) or write to it of the last command (1-based; the first
     * write is the one that carried the command). */
    std::vector<Fault> CswFaults(bool read, uint32_t index) const;

    /* The transports add their own lines (control requests, transfers). */
    void Note(const std::string& line);
    /* Every line: "> HEX" a package received, "< HEX" one sent (as sent,
     * faults included), "raw> N" / "raw< N" raw data of a USB or mass-storage
     * data phase, and the transports' lines. */
    std::vector<std::string> Log() const;
    /* The packages received, as hex. */
    std::vector<std::string> Requests() const;

    /* State, for tests and the runner. */
    void SetFingers(const std::vector<int>& fingers);
    void SetSearchScore(int score);
    const ModuleOptions& options() const { return options_; }
    Bytes Image() const;
    Bytes Buffer(int id) const;
    Bytes Page(int page) const;  // empty when the page is free
    void StorePage(int page, const Bytes& feature);
    size_t TemplateCount() const;
    Bytes Notepad(int page) const;
    Bytes InfoPage() const;
    Bytes Code() const;       // the code image received in packages by the last code download
    Bytes CodeImage() const;  // and in its USB or mass-storage image phase
    uint32_t address() const;
    int Register(int reg) const;  // 4 baud multiple, 5 security level, 6 package size code
    Bytes Password() const;
    /* The feature the module makes of an image. */
    Bytes MakeFeature(const Bytes& image) const;

private:
    struct Out {
        Bytes bytes;
        Clock::time_point due;
        bool package = true;      // a wire package (padded to an announced read)
        bool whole = true;        // not cut by a fault
        bool fitToRead = false;   // raw feature: cut or padded to the announced read
        bool ctrlStall = false;
        bool hangup = false;
    };
    enum class Part { Ack, Data };

    void Line(const std::string& line);
    void Handle(const Package& p);
    void StartRequest(const Bytes& content);
    void Execute(int number, const Bytes& params);
    void FinishRaw();
    void FinishDownload();
    /* Queues a package or raw data with the faults of its part. */
    void Emit(uint8_t id, Bytes content, Part part, bool last);
    void EmitRaw(Bytes data, bool fitToRead);
    void Ack(uint8_t code, const Bytes& data = {});
    /* Upload: an acknowledge then data packages (serial), raw data (USB). */
    void Upload(const Bytes& data, bool fitToRead = false);
    /* Expects a download: packages (serial), raw data (USB, rawBytes; 0
     * for the announced count). */
    void ExpectDownload(int number, int buffer, size_t rawBytes);
    std::vector<Fault> FaultsOf(Part part, uint32_t index, bool last) const;

    /* Commands. */
    uint8_t Capture();
    int NextFinger();
    uint32_t Identity(const Bytes& feature) const;
    int Find(const Bytes& feature, int start, int count) const;
    bool ValidBuffer(int id) const { return id >= 1 && id <= 3; }

    mutable std::mutex mutex_;
    ModuleOptions options_;
    FaultPlan plan_;
    PackageParser parser_;
    std::deque<Out> out_;
    Clock::time_point lastDue_{};
    bool hungUp_ = false;
    std::vector<std::string> log_;
    std::vector<std::string> requests_;

    /* The request being answered. */
    std::vector<Fault> faults_;
    uint32_t dataSent_ = 0;
    bool stopped_ = false;
    uint32_t commands_ = 0;
    /* Downloads: packages on the serial port, raw data on USB. */
    int download_ = 0, downloadBuffer_ = 0;
    Bytes downloaded_;
    bool rawAwaitsCount_ = false;
    size_t rawExpected_ = 0;
    Bytes raw_;

    std::mt19937 rng_;
    size_t fingerAt_ = 0;
    Bytes image_;
    Bytes buffers_[4];
    std::map<int, Bytes> library_;
    Bytes notepad_[kNotepadPages];
    Bytes password_ = {0, 0, 0, 0};
    int baud_ = 6, level_ = 3, sizeCode_;
    Bytes code_, codeImage_;
};

}  // namespace vexo_finger_emu

#endif
