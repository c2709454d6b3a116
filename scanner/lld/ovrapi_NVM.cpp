/* The NVM exports over the record classes, on the selected device. */
#include "BrandRecord.h"
#include "NvmRecord.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ovrapi_internal.h"
#include "ovrobj.h"

using namespace ovrlld;

namespace ovrlld::unguarded {

uint32_t ReadNVMData(NVMDATA* record) { return CNvmRecord(CurrentNvmDevice()).ReadNVMData(record); }

uint32_t WriteNVMData(NVMDATA* record) { return CNvmRecord(CurrentNvmDevice()).WriteNVMData(record); }

uint32_t SetNVRAMValue(void* buffer, uint32_t size, uint16_t tag) {
    return CNvmRecord(CurrentNvmDevice()).SetNVRAMValue(buffer, size, tag);
}

uint32_t SendEdgeData(EDGEDATA* edge, uint8_t scanMethod) {
    return CNvmRecord(CurrentNvmDevice()).SendEdgeData(edge, scanMethod);
}

uint32_t TestNVM() { return CNvmRecord(CurrentNvmDevice()).TestNVM(); }

uint32_t InitializeNVM(NVMINITDATA* init) { return CNvmRecord(CurrentNvmDevice()).InitializeNVM(init); }

uint32_t CheckNVMData(NVMINITDATA* init) { return CNvmRecord(CurrentNvmDevice()).CheckNVMData(init); }

uint32_t ReadQuellNVMData(uint8_t* record) { return CBrandRecord(pIo, pScanner).ReadQuellNVMData(record); }

uint32_t WriteQuellNVMData(uint8_t* record) { return CBrandRecord(pIo, pScanner).WriteQuellNVMData(record); }

}  // namespace ovrlld::unguarded

/* The exports, each under GuardExport so that no C++ exception leaves the driver. */
extern "C" {

uint32_t ReadNVMData(NVMDATA* record) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadNVMData(record); });
}

uint32_t WriteNVMData(NVMDATA* record) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::WriteNVMData(record); });
}

uint32_t SetNVRAMValue(void* buffer, uint32_t size, uint16_t tag) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SetNVRAMValue(buffer, size, tag); });
}

uint32_t SendEdgeData(EDGEDATA* edge, uint8_t scanMethod) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::SendEdgeData(edge, scanMethod); });
}

uint32_t TestNVM() {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::TestNVM(); });
}

uint32_t InitializeNVM(NVMINITDATA* init) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::InitializeNVM(init); });
}

uint32_t CheckNVMData(NVMINITDATA* init) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::CheckNVMData(init); });
}

uint32_t ReadQuellNVMData(uint8_t* record) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::ReadQuellNVMData(record); });
}

uint32_t WriteQuellNVMData(uint8_t* record) {
    return ovrlld::GuardExport<uint32_t>(0, 0, [&] { return ovrlld::unguarded::WriteQuellNVMData(record); });
}

}  // extern "C"
