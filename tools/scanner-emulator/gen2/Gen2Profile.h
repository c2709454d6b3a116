/* What a scanner of the second protocol generation answers: its USB
 * identity, its version-2 inquiry record (1157 bytes) with the 7-byte
 * extension, its NVM record of generation 1 or 2, its imprinter and the
 * values of its tagged data. Tests change a copy of a profile to reach the
 * driver's other paths. */
#ifndef VEXO_EMU_GEN2_PROFILE_H
#define VEXO_EMU_GEN2_PROFILE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo_emu::gen2 {

constexpr size_t kInquirySize = 1157;
constexpr size_t kExtOffset = 1100;  // where the extension lies in the record
constexpr size_t kNvm1Size = 132;
constexpr size_t kNvm2Size = 261;
constexpr size_t kImprinterRecordSize = 71;

struct Profile {
    std::string name;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string manufacturer, product, serial;  // USB strings 1 to 3
    std::array<uint8_t, kInquirySize> inquiry{};
    uint8_t nvmGeneration = 2;               // 1 or 2
    std::vector<uint8_t> nvm;                // the device's record, device order
    bool imprinter = true;                   // inquiry byte 97 bit 2 and a unit that answers
    std::array<uint8_t, kImprinterRecordSize> imprinterInfo{};
    uint32_t imprinterNvmLength = 0;         // information length word + 7
    uint32_t calibrationSteps = 3;           // count answered to 0x6F
    uint32_t calibrationBusyReads = 1;       // busy progress answers per step
    uint32_t calibrationBusyWord = 1;        // bytes 4-7 of a busy progress answer
    std::array<uint16_t, 5> rawDataFormat{};  // words of the 0x99 reply
    bool printerInterfaceFirst = false;      // a composite device: printer interface, then the scanner's
    uint8_t configurationValue = 1;          // 0: the host must select configuration 1
    uint8_t scannerInterfaceClass = 0xFF;    // 7 makes the sole interface a printer's
    bool interruptEndpoint = true;           // false: bulk endpoints only
    uint8_t bulkInAttributes = 2;            // the attributes bytes of the bulk-in endpoint
    uint8_t interruptAttributes = 3;         // and of the interrupt endpoint
    uint8_t duplexMode = 0;                  // duplex transfer mode (0 to 7) answered to 0xB2
    uint16_t demuxLines = 16;                // interleave unit of modes 1 to 3, in lines
    unsigned sheetLengthInch100 = 1100;      // a sheet of an unloaded feeder
    uint16_t calibrationPixels = 64;         // pixels of the shading data (0x60)
    uint8_t feederStatusBits = 0;            // bits beside the paper bit in byte 4 of a media check
    uint8_t selectionNumber = 0;             // byte 4 of a media check of page 3 (the panel's selection)
    uint32_t listLengthWord = 0;             // the length word of the 0xF0 and 0x8E answers (0: their own)

    /* Sets or clears bit n of inquiry byte at. */
    void SetInquiryBit(size_t at, int n, bool on);
    /* Another serial number (at most 24 characters), in the USB strings and the NVM record. */
    void SetSerial(const std::string& text);
};

/* The model of the default device table ("CSentrelD110", the maker's vendor
 * id, product id 0x2D2B), duplex feeder, JPEG transfer, imprinter. */
Profile SentrelD110();
/* The model of the earlier build's device table ("CRm120_DPI200with300X200",
 * product id 0x2D2A): as SentrelD110 with its own names, answering duplex
 * transfer mode 7 (front and rear blocks by turns). */
Profile Rm120Dpi200();
/* The profile of a model by name, or SentrelD110() for "". */
bool FindProfile(const std::string& name, Profile* out);
std::vector<std::string> ProfileNames();

/* Device descriptor, then the configuration descriptor. */
std::vector<uint8_t> UsbDescriptors(const Profile& p);

constexpr uint8_t kBulkIn = 0x81;
constexpr uint8_t kBulkOut = 0x02;
constexpr uint8_t kInterruptIn = 0x83;

}  // namespace vexo_emu::gen2

#endif
