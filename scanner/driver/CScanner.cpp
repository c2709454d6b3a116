/* The model base: its records, feature set, boundaries and transfer size. */
#include "CScanner.h"

#include <cstring>
#include <new>

#include "BuildGeneration.h"
#include "ByteOrder.h"
#include "CScannerManagerScannerItem.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint32_t kFeatureBytes = 9;

uint32_t Low24(uint32_t mode) { return mode & 0xFFFFFF; }

}  // namespace

CScanner::CScanner(const Device_Features* list) { InitObject(list); }

CScanner::~CScanner() {
    delete[] features_;
    delete[] work_;
}

void CScanner::InitObject(const Device_Features* list) {
    std::memset(inquiry_, 0, sizeof inquiry_);
#ifndef OVRDRV_EARLIER_BUILD
    std::memset(ext_, 0, sizeof ext_);
#endif
    nvmVersion_ = 0;
    std::memset(nvm100_, 0, sizeof nvm100_);
    std::memset(nvm200_, 0, sizeof nvm200_);
    std::memset(&ap_, 0, sizeof ap_);
    std::memset(&device_, 0, sizeof device_);
    hwOnFront_ = hwOnRear_ = 0;
    std::memset(&hwFront_, 0, sizeof hwFront_);
    std::memset(&hwRear_, 0, sizeof hwRear_);
    qualityMode_ = 1;
    eopStyle_ = 0;
    transferSizeBase_ = 0x10000;
    requestedLines_ = requestedLength_ = addedLines_ = 0;
    scale_ = 0;
    duplexMode_ = 0;
    deMuxDuplex_ = 0;
    duplexMultiFeedStyle_ = 0;
    if (!work_) work_ = new uint8_t[kWorkBufferSize];
    std::memset(work_, 0, kWorkBufferSize);
    workUsed_ = 0;
    page_ = background_ = iruv_ = StageList();
    leftCut_ = rightCut_ = 0;
    delete[] features_;
    features_ = nullptr;
    if (!list) return;
    features_ = new (std::nothrow) uint8_t[kFeatureBytes]();
    if (!features_) return;
    for (const Device_Features* id = list; *id; ++id)
        if (*id < kFeatureBytes * 8) features_[*id / 8] |= uint8_t(1u << (*id % 8));
}

bool CScanner::SetNVMData(const uint8_t* data, uint8_t version, uint16_t size) {
    nvmVersion_ = uint8_t(version / 100);
    if (nvmVersion_ == 0 || !data) return false;
    if (nvmVersion_ == 1) {
        std::memcpy(nvm100_, data, size < kNvm100Size ? size : kNvm100Size);
    } else {
        std::memcpy(nvm200_, data, size < kNvm200Kept ? size : kNvm200Kept);
    }
    return true;
}

void CScanner::SetAPScanParameter(const SCANPARAMETER_UNION* p) { std::memcpy(&ap_, p, sizeof ap_); }

void CScanner::GetAPScanParameter(SCANPARAMETER_UNION* out) const { std::memcpy(out, &ap_, sizeof ap_); }

void CScanner::GetNewScanParameter(SCANPARAMETER_UNION* out) const { std::memcpy(out, &device_, sizeof device_); }

void CScanner::SetAPHWImageProcParm(const HWIMAGEPROCPARAMETER_UNION* p, int side) {
    if (side == 0 || side == 1) std::memcpy(&hwFront_, p, sizeof hwFront_);
    if (side == 0 || side == 2) std::memcpy(&hwRear_, p, sizeof hwRear_);
}

void CScanner::GetAPHWImageProcParm(HWIMAGEPROCPARAMETER_UNION* out, int side) const {
    std::memcpy(out, side == 1 ? &hwRear_ : &hwFront_, sizeof *out);
}

uint32_t CScanner::GetImageProcessVariable(uint32_t kind, uint32_t* count, CImageProcess_InitializeParameter** list) {
    const StageList* l = kind <= 1 ? &page_ : kind <= 3 ? &background_ : nullptr;
    if (count) *count = l ? l->dwCount : 0;
    if (list) *list = l && l->dwCount ? const_cast<CImageProcess_InitializeParameter*>(l->Entries) : nullptr;
    return l ? l->dwCount : 0;
}

uint32_t CScanner::GetIRUVImageProcessVariable(uint32_t* count, CImageProcess_InitializeParameter** list) {
    if (count) *count = iruv_.dwCount;
    if (list) *list = iruv_.dwCount ? iruv_.Entries : nullptr;
    return iruv_.dwCount;
}

void CScanner::SetQualityMode(bool on) { qualityMode_ = on ? 1 : 0; }
bool CScanner::GetQualityMode() { return qualityMode_ != 0; }
uint32_t CScanner::GetJPEGSizeBoundary() { return 16; }

bool CScanner::GetFeature(Device_Features id) {
    return features_ && id < kFeatureBytes * 8 && (features_[id / 8] >> (id % 8) & 1);
}

bool CScanner::IsKv9EOPStyle() { return GetFeature(22) || (GetFeature(23) && eopStyle_); }

uint32_t CScanner::GetDuplexMultiFeedStyle() { return duplexMultiFeedStyle_; }
void CScanner::SetDuplexMultiFeedStyle(uint32_t style) { duplexMultiFeedStyle_ = style; }
void CScanner::SetDeMuxDuplex(uint16_t value) { deMuxDuplex_ = value; }
void CScanner::SetDuplexMode(uint32_t mode) { duplexMode_ = mode; }
uint32_t CScanner::GetDuplexMode() { return duplexMode_; }
uint8_t CScanner::GetFlashRAMCCDType() { return 0; }
void CScanner::AdjustSendingGammaTable(uint8_t*, uint8_t, uint32_t, SCANPARAMETER_UNION*) {}

void CScanner::GetDeMuxDuplexInformation(uint8_t* type, uint32_t* count) {
    if (type) *type = 0;
    if (count) *count = 0;
}

uint32_t CScanner::GetLineBoundary() {
    const SCANPARAMETER_VER200& d = device_.v200;
    uint32_t at = 0;
    switch (d.ScanMode) {
    case 0:
    case 3: at = 112; break;
    case 1: at = 115; break;
    case 4: at = 114; break;
    case 5: at = 116; break;
    case 2:
    case 6:
    case 7: at = d.BitsPerPixel == 4 ? 117 : d.BitsPerPixel == 8 ? 113 : 0; break;
    case 0x3000004:
    case 0x4000004:
    case 0x5000004: at = 119; break;
    case 0x6000002: at = 118; break;
    default: break;
    }
    return at && inquiry_[at] ? inquiry_[at] : 1;
}

uint32_t CScanner::GetTransferSize() {
    const SCANPARAMETER_VER200& d = device_.v200;
    const uint32_t family = d.ScanMode >> 24;
    if ((family >= 3 && family <= 7) || IsCcittVariant(family))
        return d.XRes == 1200 ? 0x80000 : transferSizeBase_;
    const uint32_t s = uint32_t(uint64_t(d.BitsPerPixel) * transferSizeBase_ / 24);
    const bool feeder = d.ScanMethod == 1 || d.ScanMethod == 4 || d.ScanMethod == 5;
    if (GetFeature(31) || !feeder || (d.CtrlMode & 5) != 4 || GetFeature(11)) return s;
    const uint64_t inch = uint64_t(uint32_t(d.BitsPerPixel) * d.PixelNum / 8) * d.YRes;
    return inch < transferSizeBase_ ? uint32_t(inch) : transferSizeBase_;
}

uint32_t CScanner::PixelBoundaryByte(uint32_t mode, uint8_t bitsPerPixel) const {
    switch (mode) {
    case 0:
    case 3: return inquiry_[70];
    case 1: return inquiry_[73];
    case 4: return inquiry_[72];
    case 5: return inquiry_[74];
    case 2:
    case 6:
    case 7: return bitsPerPixel == 4 ? inquiry_[75] : inquiry_[71];
    default: return 1;
    }
}

uint32_t CScanner::GetPixelBoundaryFWSide(void* item, const SCANPARAMETER_UNION* p) {
    const CScannerManagerScannerItem* it = static_cast<const CScannerManagerScannerItem*>(item);
    if (p->v200.ScanMode > 7) return 16;
    if (!it || !it->pScanner) return 16;
    return it->pScanner->PixelBoundaryByte(p->v200.ScanMode, p->v200.BitsPerPixel);
}

uint32_t CScanner::GetPixelBoundaryAPSide(void* item, const SCANPARAMETER_UNION* p) {
    const CScannerManagerScannerItem* it = static_cast<const CScannerManagerScannerItem*>(item);
    if (!it || !it->pScanner || !it->pScanner->GetFeature(28)) return GetPixelBoundaryFWSide(item, p);
    switch (p->v200.ScanMode) {
    case 0:
    case 1:
    case 3:
    case 5: return 8;
    case 2:
    case 6:
    case 7:
    case 0x6000002: return p->v200.BitsPerPixel == 4 ? 2 : 1;
    default: return 1;
    }
}

void CScanner::TransformScanParameter(void* item) {
    workUsed_ = 0;
    page_ = background_ = iruv_ = StageList();
    InitializeNewScanParameter();
    InitializeImageVariables(item);
    InitializeBackgroundVariables(item);
}

void CScanner::CopyParameterForDevice() {
    device_ = ap_;
    SCANPARAMETER_VER200& d = device_.v200;
    requestedLines_ = d.LineNum;
    requestedLength_ = d.Length;
    addedLines_ = 0;
    leftCut_ = rightCut_ = 0;
    if (!GetFeature(8)) return;
    if (d.byBackgroundLines == 0) {
        const uint32_t family = d.ScanMode >> 24;
        d.byBackgroundLines = family == 1 || family == 2 ? 2 : family >= 3 && family <= 7 ? 0 : 1;
        DbgPrintf(1, "Reset Background Line to %d", int(d.byBackgroundLines));
    } else if (d.byBackgroundLines > 100) {
        d.byBackgroundLines = 100;
        DbgPrintf(1, "Reset Background Line to %d", 100);
    }
}

void CScanner::AlignLines() {
    SCANPARAMETER_VER200& d = device_.v200;
    const uint32_t boundary = GetLineBoundary();
    /* An open length has no line count to align. */
    if (requestedLines_ != kUnknownLength && requestedLines_ % boundary != 0) {
        addedLines_ = boundary - requestedLines_ % boundary;
        requestedLines_ += addedLines_;
    }
    if (d.LineNum == kUnknownLength && d.Length == kUnknownLength) return;
    d.LineNum = requestedLines_;
    d.Length = requestedLength_;
}

void CScanner::InitializeNewScanParameter() {
    CopyParameterForDevice();
    SCANPARAMETER_VER200& d = device_.v200;
    if (GetFeature(28) && Low24(d.ScanMode) < 8) {
        uint32_t b = PixelBoundaryByte(Low24(d.ScanMode), d.BitsPerPixel);
        if (b == 0) b = 1;  // a record without a boundary aligns nothing
        if (d.PixelNum % b != 0) {
            const uint32_t pixels = uint32_t(uint64_t(d.XRes) * d.Width / 300);
            d.PixelNum = (pixels + b - 1) / b * b;
            d.BytesPerLine = uint32_t(d.BitsPerPixel) * d.PixelNum / 8;
        }
    }
    AlignLines();
}

void* CScanner::NewBlock(uint32_t size) {
    const uint32_t at = (workUsed_ + 7) & ~7u;
    if (at + size > kWorkBufferSize) {
        DbgPrintf(1, "CScanner: the stage parameter blocks do not fit the work buffer");
        return nullptr;
    }
    workUsed_ = at + size;
    std::memset(work_ + at, 0, size);
    return work_ + at;
}

bool CScanner::Append(StageList& list, uint32_t id, void* block) {
    if (!block || list.dwCount >= StageList::kMaxEntries) return false;
    list.Entries[list.dwCount].dwStageId = id;
    list.Entries[list.dwCount].dwReserved = 0;
    list.Entries[list.dwCount].pParameter = block;
    ++list.dwCount;
    return true;
}

}  // namespace ovrdrv
