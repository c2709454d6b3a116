#include "ModelGroups.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "CScannerManagerScannerItem.h"
#include "ColorDropGamma.h"
#include "dbg.h"

namespace ovrdrv {

namespace {

constexpr uint32_t kTransferSizeBase = 0x40000;

uint32_t Low24(uint32_t mode) { return mode & 0xFFFFFF; }

}  // namespace

bool DebugConfAsksRawData() {
    std::string why;
    FILE* file = ovrshared::OpenDebugConf(&why);
    if (!file) return false;
    bool raw = false;
    std::string key, value;
    while (ovrshared::ReadSettingLine(file, &key, &value))
        if (key == "LLDScanRealRaw") raw = ovrshared::SettingNumber(value) != 0;
    std::fclose(file);
    return raw;
}

CModelGroup::CModelGroup(const ModelSpec& spec) : CScanner(spec.features), spec_(spec) {
    transferSizeBase_ = kTransferSizeBase;
    qualityMode_ = 1;
    eopStyle_ = 0;
    duplexMode_ = spec.group >= 3 ? 7 : 0;
}

uint32_t CModelGroup::GetJPEGSizeBoundary() { return spec_.group >= 3 ? 32 : CScanner::GetJPEGSizeBoundary(); }

uint8_t CModelGroup::GetFlashRAMCCDType() { return spec_.group <= 2 ? 3 : CScanner::GetFlashRAMCCDType(); }

void CModelGroup::InitializeNewScanParameter() {
    switch (spec_.group) {
    case 2: SnappingStep(false); break;
    case 3: SnappingStep(true); break;
    case 4: UltravioletStep(); break;
    default: CScanner::InitializeNewScanParameter(); break;
    }
}

void CModelGroup::InitializeImageVariables(void* item) {
    if (spec_.group == 4) UltravioletImageLists(item);
    else CScanner::InitializeImageVariables(item);
}

void CModelGroup::InitializeBackgroundVariables(void* item) {
    if (spec_.group == 4) UltravioletBackgroundList(item);
    else CScanner::InitializeBackgroundVariables(item);
}

void CModelGroup::GetDeMuxDuplexInformation(uint8_t* type, uint32_t* count) {
    if (type) *type = 1;
    if (count) *count = deMuxDuplex_;
}

void CModelGroup::AdjustSendingGammaTable(uint8_t* table, uint8_t, uint32_t length, SCANPARAMETER_UNION* p) {
    if (spec_.gamma == GammaShaping::ColorDrop) AdjustColorDropGamma(table, length, p);
    else if (spec_.gamma == GammaShaping::ColorDropOddBytes) AdjustColorDropGammaOddBytes(table, length, p);
}

#ifdef OVRDRV_EARLIER_BUILD
#define OVRDRV_INQUIRY_ARGS(data) (data)
bool CModelGroup::SetInquiryData(const uint8_t* data) {
#else
#define OVRDRV_INQUIRY_ARGS(data) (data, ext)
bool CModelGroup::SetInquiryData(const uint8_t* data, const uint8_t* ext) {
#endif
    if (!spec_.filterJpegCapability || !data) return CScanner::SetInquiryData OVRDRV_INQUIRY_ARGS(data);
    uint8_t copy[kInquirySize];
    std::memcpy(copy, data, sizeof copy);
    copy[51] &= uint8_t(~0x01);
    copy[52] &= uint8_t(~0x10);
    return CScanner::SetInquiryData OVRDRV_INQUIRY_ARGS(copy);
}
#undef OVRDRV_INQUIRY_ARGS

bool CModelGroup::HostHalftone() {
    SCANPARAMETER_VER200& d = device_.v200;
    if (!((d.ScanMode == 1 && GetFeature(30)) || (d.ScanMode == 5 && GetFeature(38)))) return false;
    d.ScanMode = 2;
    d.BitsPerPixel = 8;
    d.DitherIndex = 0;
    return true;
}

bool CModelGroup::JpegTransfer() {
    if (!GetFeature(65) || blRawTransfer || DebugConfAsksRawData()) return false;
    SCANPARAMETER_VER200& d = device_.v200;
    const uint32_t capability = InquiryImageType(inquiry_);
    if (d.ScanMode == 4 && (capability & (1u << 12))) {
        d.ScanMode = spec_.jpegColorCode;
        d.BitsPerPixel = 24;
        d.Compression = 0x84;
        return true;
    }
    if (d.ScanMode == 2 && (capability & (1u << 16))) {
        d.ScanMode = 0x6000002;
        d.BitsPerPixel = 8;
        d.Compression = 0x84;
        return true;
    }
    return false;
}

void CModelGroup::Realign(uint32_t b, bool changed, bool rightCutOnly) {
    SCANPARAMETER_VER200& d = device_.v200;
    if (b == 0) b = 1;  // a record without a boundary aligns nothing
    if (!((GetFeature(28) && d.PixelNum % b != 0) || changed)) return;
    const uint32_t pixels = uint32_t(uint64_t(d.XRes) * d.Width / 300);
    const uint32_t n = spec_.roundDown ? pixels / b * b : (pixels + b - 1) / b * b;
    const bool feeder = d.ScanMethod != 0;
    const bool left = !rightCutOnly && spec_.cut != CutSide::Right && feeder;
    if (!scale_) {
        if (n < d.PixelNum) scale_ = 1;
        else (left ? leftCut_ : rightCut_) += n - d.PixelNum;
    } else if (!rightCutOnly && spec_.cut == CutSide::LeftOnFeederAndScaled && n >= pixels) {
        (feeder ? leftCut_ : rightCut_) += n - pixels;
    }
    d.PixelNum = n;
    d.BytesPerLine = uint32_t(d.BitsPerPixel) * n / 8;
    if (requestedLength_ != kUnknownLength) requestedLines_ = uint32_t(uint64_t(d.YRes) * requestedLength_ / 300);
}

void CModelGroup::SnappingStep(bool jpeg) {
    CopyParameterForDevice();
    scale_ = 0;
    SCANPARAMETER_VER200& d = device_.v200;
    bool changed = SnapResolution(spec_.table, &d.XRes, &d.YRes);
    if (changed) scale_ = 1;
    if (HostHalftone()) changed = true;
    if (jpeg && JpegTransfer()) changed = true;
    const uint32_t mode = Low24(d.ScanMode);
    Realign(mode >= 8 ? 1 : PixelBoundaryByte(mode, d.BitsPerPixel), changed, false);
    AlignLines();
}

void CModelGroup::UltravioletStep() {
    CopyParameterForDevice();
    scale_ = 0;
    SCANPARAMETER_VER200& d = device_.v200;
    bool changed = SnapResolution(ResolutionTable::T7, &d.XRes, &d.YRes);
    if (changed) scale_ = 1;
    if (HostHalftone()) changed = true;
    if (d.ScanMode == 6 || d.ScanMode == 0x8000002) {
        d.ScanMode = 0x8000004;
        d.BitsPerPixel = 24;
        changed = true;
    } else if (d.ScanMode == 0xA000002 || d.ScanMode == 0x8000007 || d.ScanMode == 0x9000006) {
        d.ScanMode = 0xA000004;
        d.BitsPerPixel = 24;
        changed = true;
    }
    const SCANPARAMETER_VER200& a = ap_.v200;
    const uint32_t mode = Low24(a.ScanMode);
    Realign(mode >= 8 ? 1 : PixelBoundaryByte(mode, a.BitsPerPixel), changed, true);
    AlignLines();
}

void CModelGroup::UltravioletImageLists(void* item) {
    const SCANPARAMETER_VER200& a = ap_.v200;
    const SCANPARAMETER_VER200& d = device_.v200;
    page_ = StageList();
    iruv_ = StageList();
    if (scale_) {
        StageScale* s = static_cast<StageScale*>(NewBlock(sizeof(StageScale)));
        StageScale* plane = static_cast<StageScale*>(NewBlock(sizeof(StageScale)));
        if (s && plane) {
            s->dwSrcWidth = d.PixelNum;
            s->dwDestWidth = a.PixelNum;
            s->dwBitsPerPixel = d.BitsPerPixel;
            if (requestedLines_ != kUnknownLength && (d.CtrlMode & 5) != 4) {
                s->blByResolution = 0;
                s->dwSrcLength = requestedLines_ - addedLines_;
                s->dwDestLength = a.LineNum;
            } else {
                s->blByResolution = 1;
                s->dwDestResolution = a.YRes;
                s->dwSrcResolution = d.YRes;
            }
            *plane = *s;
            plane->dwBitsPerPixel = 8;
            const uint32_t id = ScaleStageId(d.ScanMode);
            Append(page_, id, s);
            Append(iruv_, id, plane);
        }
    }
    if (a.ScanMode != d.ScanMode) {
        if ((d.ScanMode == 0xA000004 && a.ScanMode == 0xA000002) ||
            (d.ScanMode == 0x8000004 && a.ScanMode == 0x8000002)) {
            AppendColorToGray(page_, kStageColor24ToGray8, a.PixelNum, a.ColorFilter);
        } else if (d.ScanMode == 2 && a.ScanMode == 0) {
            AppendLineart(page_, a.PixelNum);
        } else if (d.ScanMode == 2 && a.ScanMode == 1) {
            AppendHalftone(page_, item, a.PixelNum, a.DitherIndex, false);
        } else if (d.ScanMode == 2 && a.ScanMode == 5) {
            StagePixels* e = static_cast<StagePixels*>(NewBlock(sizeof(StagePixels)));
            if (e) {
                e->Pixel = a.PixelNum;
                Append(page_, kStageGray8ToErrorDiffusion, e);
            }
        }
    }
    AppendModifyWidth(page_);
}

void CModelGroup::UltravioletBackgroundList(void* item) {
    const SCANPARAMETER_VER200& a = ap_.v200;
    const SCANPARAMETER_VER200& d = device_.v200;
    StartBackgroundList(item);
    auto reduce = [](uint32_t mode) {
        mode &= 0xFFFFFF;
        return mode == 6 || mode == 7 ? 2u : mode;
    };
    const uint32_t ra = reduce(a.ScanMode), rd = reduce(d.ScanMode);
    if (ra == rd || a.BitsPerPixel == d.BitsPerPixel) return;
    if (rd == 4 && d.BitsPerPixel == 24 && ra == 2 && a.BitsPerPixel == 8) {
        AppendColorToGray(background_, kStageColor24ToGray8, a.PixelNum, a.ColorFilter);
    } else if (rd == 2 && d.BitsPerPixel == 8 && ra != 2 && a.BitsPerPixel != 8) {
        if (ra == 0 && a.BitsPerPixel == 1) {
            AppendLineart(background_, a.PixelNum);
        } else if (ra == 1 && a.BitsPerPixel == 1) {
            AppendHalftone(background_, item, a.PixelNum, a.DitherIndex, true);
        }
    }
}

}  // namespace ovrdrv
