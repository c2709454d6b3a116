/* A transport for tests that runs each exchange in-process against the
 * emulated scanner: block, data phase, status byte, as a USB link would. */
#ifndef OVRLLD_TESTS_EMUIO_H
#define OVRLLD_TESTS_EMUIO_H

#include <cstring>
#include <string>
#include <vector>

#include "HexText.h"
#include "IoObject.h"
#include "ScannerModel.h"

namespace ovrlld_test {

using vexo_emu::Bytes;
using vexo_emu::Hex;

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
    /* The oldest pending button report, as the interrupt pipe gives it. */
    bool GetButtonStatus(uint8_t* buffer) override {
        std::memset(buffer, 0, 7);
        if (const auto report = scanner_.TakeButton()) std::memcpy(buffer, report->data(), 7);
        return true;
    }

    /* The block of the nth logged command (0-based) as hex. */
    std::string BlockHex(size_t n) const { return Hex(scanner_.log().at(n).block.data(), 10); }

private:
    vexo_emu::Scanner& scanner_;
};

}  // namespace ovrlld_test

#endif
