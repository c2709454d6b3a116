#include "Gen2Profile.h"

#include <algorithm>
#include <cstring>

#include "ByteFields.h"
#include "OvrVendor.h"

namespace vexo_emu::gen2 {

namespace {

void PutText(uint8_t* p, const char* text) { std::memcpy(p, text, std::strlen(text) + 1); }

/* The NVM record of a generation, fields big-endian. */
std::vector<uint8_t> Nvm(uint8_t generation, const std::string& serial) {
    const size_t size = generation == 1 ? kNvm1Size : kNvm2Size;
    std::vector<uint8_t> n(size, 0);
    n[2] = generation;
    const size_t b = generation == 1 ? 4 : 5;
    if (generation == 1) n[3] = uint8_t(size);
    else Put16(&n[3], uint32_t(size));
    Put32(&n[b + 0], 1200);   // pad scan count
    Put32(&n[b + 4], 800);    // simplex feeder pages
    Put32(&n[b + 8], 400);    // duplex feeder pages
    Put16(&n[b + 16], 0xFFFE);  // leading edge, -2
    Put16(&n[b + 28], 3);     // born 3/14/2024
    Put16(&n[b + 30], 14);
    Put16(&n[b + 32], 2024);
    Put16(&n[b + 34], 4);     // first scan 4/2/2024
    Put16(&n[b + 36], 2);
    Put16(&n[b + 38], 2024);
    n[b + 44] = 1;            // sensor type
    std::memcpy(&n[b + 46], serial.data(), serial.size() < 24 ? serial.size() : 24);
    Put16(&n[b + 70], 15);    // power saving minutes
    Put32(&n[b + 73], 1200);  // roller count
    Put32(&n[b + 77], 3);     // multifeeds
    Put32(&n[b + 81], 1);     // jams
    std::memcpy(&n[b + 102], "Sentrel D110", 12);
    n[b + 119] = 2;           // pre-feed off
    Put16(&n[b + 122], 240);  // power-off minutes
    if (generation == 2) {
        Put32(&n[133], 900);  // reverse roller
        Put32(&n[137], 901);  // pick-up roller
        Put32(&n[141], 50000);
        Put16(&n[153], 10);
        Put32(&n[168], 7);    // clean counter
    }
    return n;
}

}  // namespace

void Profile::SetInquiryBit(size_t at, int n, bool on) {
    if (on) inquiry[at] = uint8_t(inquiry[at] | (1u << n));
    else inquiry[at] = uint8_t(inquiry[at] & ~(1u << n));
}

void Profile::SetSerial(const std::string& text) {
    serial = text.substr(0, 24);
    const size_t at = (nvmGeneration == 1 ? 4 : 5) + 46;
    if (nvm.size() < at + 24) return;
    std::fill(nvm.begin() + long(at), nvm.begin() + long(at + 24), 0);
    std::copy(serial.begin(), serial.end(), nvm.begin() + long(at));
}

Profile SentrelD110() {
    Profile p;
    p.name = "CSentrelD110";
    p.vendorId = kOvrVendorId;
    p.productId = 0x2D2B;
    p.manufacturer = "VEXO";
    p.product = "Sentrel D110";
    p.serial = "D110EMU0001";
    uint8_t* q = p.inquiry.data();
    q[2] = 2;
    Put16(q + 3, kInquirySize);
    Put16(q + 8, 200);
    Put16(q + 10, 220);
    Put16(q + 12, 240);
    PutText(q + 200, "VEXO");
    PutText(q + 220, "Sentrel D110");
    PutText(q + 240, "1.00");
    Put16(q + 16, 300);        // base resolution
    Put24(q + 24, 2550);       // feeder width, 8.5 inch
    Put24(q + 27, 4200);       // feeder length, 14 inch
    Put16(q + 40, 300);
    Put16(q + 42, 300);
    Put16(q + 48, 300);        // long-page table
    q[300] = 2;                // two entries: description, resolution / 10, length
    q[301] = 1;
    q[302] = 30;
    Put32(q + 303, 30000);
    q[307] = 2;
    q[308] = 60;
    Put32(q + 309, 60000);
    Put24(q + 51, 0x011897);   // lineart, halftone, diffusion, gray, colour, dynamic, JPEG colour and gray
    Put16(q + 54, 0x0074);     // feeder, duplex
    Put16(q + 56, 0x00F0);
    Put16(q + 58, 600);        // optical
    Put16(q + 60, 600);        // feeder motor
    /* The halftone and diffusion lists lie at offsets that read the same in
     * either byte order (bytes 66-69). */
    Put16(q + 66, 0x0101);
    q[0x0101] = 2;
    q[0x0102] = 1;
    q[0x0103] = 2;
    Put16(q + 68, 0x0202);
    q[0x0202] = 1;
    q[0x0203] = 3;
    const uint8_t bounds[6] = {8, 1, 1, 8, 8, 2};
    std::memcpy(q + 70, bounds, sizeof bounds);
    q[76] = 5;                 // button functions
    q[77] = 1;                 // ultrasonic sensors
    q[88] = 0x84;              // X/Y resolutions may differ
    q[89] = 0x5E;              // NVM: tag and whole reads and writes, power-off timer
    q[91] = 0x03;              // overscan values
    Put16(q + 80, 0x4000 | 150);
    Put16(q + 82, 0x4000 | 120);
    Put16(q + 84, 0x0000 | 60);
    Put16(q + 86, 0x4000 | 90);
    q[92] = 0x03;              // eject directions 1 and 2
    q[93] = 0x40;              // YCbCr 4:2:2
    Put16(q + 94, 75);
    q[96] = 0xF0;              // general-operation tags
    q[97] = 0x8D;              // imprinter, lists and tables
    q[98] = 0x40;              // image processing in the ASIC
    q[103] = q[104] = q[105] = 230;
    q[106] = q[107] = q[108] = 225;
    const uint8_t lines[8] = {1, 1, 1, 1, 1, 1, 16, 16};
    std::memcpy(q + 112, lines, sizeof lines);
    q[120] = 0x0D;
    Put16(q + 121, 0x8001);
    q[125] = 0x84;             // host clock at open, extension present
    Put16(q + 126, kExtOffset);
    q[kExtOffset] = 7;         // the extension's length, host order
    q[kExtOffset + 1] = 0;
    Put16(q + kExtOffset + 2, 600);
    q[kExtOffset + 6] = 0x30;  // tags of ext 6 bits 4 and 5
    p.nvmGeneration = 2;
    p.nvm = Nvm(2, p.serial);
    p.imprinterInfo[2] = 1;
    for (int i = 0; i < 5; ++i) Put32(&p.imprinterInfo[3 + 4 * i], 100 + uint32_t(i));
    p.imprinterNvmLength = 160 + 7;
    Put16(&p.imprinterInfo[23], p.imprinterNvmLength - 7);
    for (int i = 0; i < 4; ++i) Put32(&p.imprinterInfo[26 + 4 * i], 200 + uint32_t(i));
    p.rawDataFormat = {5104, 0x0008, 1, 2, 3};
    return p;
}

Profile Rm120Dpi200() {
    Profile p = SentrelD110();
    p.name = "CRm120_DPI200with300X200";
    p.productId = 0x2D2A;
    p.product = "Rm120";
    p.serial = "RM120EMU0001";
    p.nvm = Nvm(2, p.serial);
    std::fill(p.inquiry.begin() + 220, p.inquiry.begin() + 240, 0);
    PutText(p.inquiry.data() + 220, "Rm120");
    p.duplexMode = 7;  // front and rear blocks by turns
    /* A record of 1024 bytes, the most this build asks for, with its
     * extended ability table inside. */
    uint8_t* q = p.inquiry.data();
    constexpr size_t kTableAt = 900;
    std::copy(q + kExtOffset, q + kExtOffset + 7, q + kTableAt);
    std::fill(q + 1024, q + kInquirySize, 0);
    Put16(q + 3, 1024);
    Put16(q + 126, kTableAt);
    return p;
}

bool FindProfile(const std::string& name, Profile* out) {
    if (name.empty() || name == "CSentrelD110") {
        *out = SentrelD110();
        return true;
    }
    if (name == "CRm120_DPI200with300X200") {
        *out = Rm120Dpi200();
        return true;
    }
    return false;
}

std::vector<std::string> ProfileNames() { return {"CSentrelD110", "CRm120_DPI200with300X200"}; }

std::vector<uint8_t> UsbDescriptors(const Profile& p) {
    std::vector<uint8_t> d = {18, 1, 0x00, 0x02, 0, 0, 0, 64, uint8_t(p.vendorId), uint8_t(p.vendorId >> 8),
                              uint8_t(p.productId), uint8_t(p.productId >> 8), 0x00, 0x01, 1, 2, 3, 1};
    std::vector<uint8_t> scanner = {9, 4, 0, 0, 3, p.scannerInterfaceClass, 0xFF, 0xFF, 0,
                                    7, 5, kBulkIn, p.bulkInAttributes, 0x00, 0x02, 0,
                                    7, 5, kBulkOut, 2, 0x00, 0x02, 0,
                                    7, 5, kInterruptIn, p.interruptAttributes, 8, 0, 10};
    if (!p.interruptEndpoint) {
        scanner.resize(scanner.size() - 7);
        scanner[4] = 2;
    }
    std::vector<uint8_t> interfaces;
    if (p.printerInterfaceFirst) {
        interfaces = {9, 4, 0, 0, 1, 7, 1, 2, 0, 7, 5, 0x84, 2, 0x40, 0, 0};
        std::vector<uint8_t> second = scanner;
        second[2] = 1;  // interface number 1
        interfaces.insert(interfaces.end(), second.begin(), second.end());
    } else {
        interfaces = scanner;
    }
    const uint16_t total = uint16_t(9 + interfaces.size());
    const uint8_t count = p.printerInterfaceFirst ? 2 : 1;
    std::vector<uint8_t> c = {9, 2, uint8_t(total), uint8_t(total >> 8), count, p.configurationValue, 0, 0xC0, 50};
    c.insert(c.end(), interfaces.begin(), interfaces.end());
    d.insert(d.end(), c.begin(), c.end());
    return d;
}

}  // namespace vexo_emu::gen2
