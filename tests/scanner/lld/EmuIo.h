/* A transport for tests that runs each exchange in-process against the
 * emulated scanner: block, data phase, status byte, as a USB link would. */
#ifndef OVRLLD_TESTS_EMUIO_H
#define OVRLLD_TESTS_EMUIO_H

#include <cstring>
#include <string>
#include <vector>

#include "IoObject.h"
#include "ScannerModel.h"

namespace ovrlld_test {

inline std::string Hex(const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

inline std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return v;
}

class EmuIo : public ovrlld::IoObject {
public:
    explicit EmuIo(vexo_emu::Scanner& scanner) : scanner_(scanner) {}

    bool DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        scanner_.Command(block, ovrlld::kCommandBlockSize);
        bool ok = true;
        if (readLength) {
            std::vector<uint8_t> got = scanner_.ReadData(readLength);
            std::memcpy(data, got.data(), got.size());
            ok = got.size() == readLength;
        } else if (writeLength) {
            ok = scanner_.WriteData(data, writeLength) == writeLength;
        }
        if (scanner_.phase() != vexo_emu::Phase::Status) ok = false;
        const uint8_t status = ok ? scanner_.ReadStatus() : 0xFF;
        if (ok && status == 2 && block[0] != 0x03) return RequestSense();
        if (ok && (status == 0 || status == 2)) return true;
        dwErrorCode = ovrlld::kLongSystemError;
        return false;
    }
    bool GetButtonStatus(uint8_t* buffer) override {
        std::memset(buffer, 0, 7);
        return true;
    }

    /* The block of the nth logged command (0-based) as hex. */
    std::string BlockHex(size_t n) const { return Hex(scanner_.log().at(n).block.data(), 10); }

private:
    vexo_emu::Scanner& scanner_;
};

}  // namespace ovrlld_test

#endif
