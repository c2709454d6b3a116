/* Feeds arbitrary bytes to the parsers of what the scanner sends about
 * itself: the two-step inquiry with its extension table, the model's copy of
 * the record, the ability record built from it (string offsets, lists,
 * capability bits), the tagged reads of the general operation, and the sense
 * data of a check condition during an image read. A scripted transport hands
 * out the input: each transfer takes the next bytes (data phase and 3-byte
 * status alike), and fails when they run out.
 * Byte 0 picks the general-operation tag (1 to 38) of the read. */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CLLDMemoryManager.h"
#include "CScanner.h"
#include "CScannerManagerScannerItem.h"
#include "ExportFrame.h"
#include "GeneralOperation.h"
#include "IoObject.h"
#include "models/ModelClasses.h"

using namespace ovrdrv;

namespace {

class StreamIo : public IoObject {
public:
    StreamIo(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        return Exchange("StreamIo", block, data, readLength, writeLength);
    }
    bool GetButtonStatus(uint8_t* out) override {
        std::memset(out, 0, 7);
        return true;
    }

protected:
    bool SendCommandBlock(const uint8_t*) override { return at_ < size_; }
    bool ReadData(uint8_t* data, uint32_t length) override {
        if (length > size_ - at_) return false;
        std::memcpy(data, data_ + at_, length);
        at_ += length;
        return true;
    }
    bool WriteData(const uint8_t*, uint32_t) override { return true; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (!pMemManager) pMemManager = new CLLDMemoryManager();
    const uint32_t tag = 1 + data[0] % 38;
    StreamIo io(data + 1, size - 1);
    CScanner* model = CSentrelD110::Create();
    CScannerManagerScannerItem item;
    std::memset(&item, 0, sizeof item);
    item.pIo = &io;
    item.pScanner = model;
    std::vector<uint8_t> inquiry(kInquirySize), ext(kInquiryExtSize);
    if (io.Inquiry(inquiry.data(), kInquirySize, ext.data(), uint16_t(ext.size())) &&
        model->SetInquiryData(inquiry.data(), ext.data())) {
        DEVICEABILITY_VER200* ability = nullptr;
        if (Inquiry2ToScannerDeviceAbility200(&item, &ability) == 0) {
            for (char* s : {ability->pVendorName, ability->pModelName, ability->pFWVersion, ability->pPortType,
                            ability->pPortAddress})
                pMemManager->DeleteMem(s);
            pMemManager->DeleteMem(ability);
        }
        std::vector<uint8_t> value(512);
        GeneralRead(&item, tag, 2, uint32_t(value.size()), value.data());
    }
    std::vector<uint8_t> front(256), rear(256);
    uint32_t got = 0;
    io.ReadImage(&item, front.data(), rear.data(), uint32_t(front.size()), 0, &got);
    if (got > front.size()) __builtin_trap();
    io.RequestSense(0);
    delete model;
    return 0;
}
