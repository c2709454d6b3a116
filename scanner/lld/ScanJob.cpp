/* The job engine: the check of the caller's scan parameter, the start of a
 * job (device parameters, duplex plan, transfer sizes, buffers, pipes and
 * threads), and its end. The page calls live in ScanPages.cpp. */
#include "ScanJob.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "BaseModelRules.h"
#include "CScanner.h"
#include "DeviceFeatures.h"
#include "IoObject.h"
#include "ModelCommon.h"
#include "NvmRecord.h"
#include "OvrDriverState.h"
#include "OvrJFIFWriter.h"
#include "ScanPipes.h"
#include "dbg.h"
#include "ovrapi_internal.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

// Checks a scan parameter against the device's features and capability bytes, builds a job from it
// and takes the job down again. StartJob works in a fixed order: transport and paper, parameter
// exchange with pScanner, duplex plan, image chains, sizes, buffers, pipes and last the threads,
// because each step reads globals that earlier ones wrote. A step that fails records a status pair
// and throws a uint32_t, which StartJob turns into false. StartJob releases nothing itself on
// failure; EndJob frees what exists, whether the job ran to its end or stopped halfway.
bool Feature(uint32_t id) { return pScanner && pScanner->GetFeature(id); }
// Bit 0 is the lowest: a byte of 0x40 gives true for bit 6 only.
bool InqBit(size_t byte, unsigned bit) { return model::Inq(byte) >> bit & 1; }

// Returns false in every case, so that a check can log its reason and leave in one statement. It
// does not touch the status pair.
bool Fail(const char* message) {
    DbgPrintf(1, "Check Scan Parameter error = %s", message);
    return false;
}

constexpr const char* kDepthError = "Device does not support this scan mode or bit per pixel.";

// The depth is per channel, not per pixel; CheckScanParameter divides first. Byte 60 bit 6 must be
// set for any depth, then byte 61 has one bit for each. Mode 6 needs no bit for depth 4: 12 bits
// per pixel in that mode become 4 and pass.
bool DepthAllowed(uint32_t depth, uint8_t mode) {
    if (!InqBit(60, 6) || depth > 16) return false;
    switch (depth) {
    case 1: return InqBit(61, 7);
    case 4: return InqBit(61, 6) || mode == 6;
    case 6: return InqBit(61, 5);
    case 8: return InqBit(61, 4);
    case 10: return InqBit(61, 3);
    case 12: return InqBit(61, 2);
    case 16: return InqBit(61, 1);
    default: return false;
    }
}

/* The pixel multiple of the check; 0 for no check. */
uint32_t PixelBoundary(const SCANPARAMETER& p) {
    const uint8_t m = p.ScanMode;
    // With this feature fixed multiples replace the ones the device reports.
    if (Feature(DF_APP_PIXEL_BOUNDARY)) {
        if (m <= 1) return 8;
        if (m == 2 && p.BitsPerPixel == 4) return 2;
        if (m == 6) return 2;
        return 0;
    }
    switch (m) {
    case 0: return model::Inq(57);
    // Byte 59 counts only when the pattern number equals byte 64; other patterns use byte 58.
    case 1: return model::Inq(64) == p.HTPatternNo ? model::Inq(59) : model::Inq(58);
    case 2: return p.BitsPerPixel == 4 ? model::Inq(56) : model::Inq(55);
    case 3:
    case 4: return model::Inq(54);
    case 6: return 2;
    default: return 0;
    }
}

// For a pIo call that has just failed. The pair is set before the throw, since the handler in
// StartJob only logs the code.
[[noreturn]] void FromTransport() {
    SetStatusPair(pIo->GetStatus(), pIo->dwErrorCode);
    throw uint32_t(pIo->GetStatus());
}

// For refusals decided by the engine itself, where the transport has no status to copy.
[[noreturn]] void Refuse(uint32_t shortStatus, uint32_t longCode) {
    SetStatusPair(shortStatus, longCode);
    throw shortStatus;
}

uint64_t LineCountOf(const SCANPARAMETER& p) { return model::LineCount(p); }

// Runs when the device has hardware JPEG, whatever the scan mode, and needs gNewScanParameter
// filled in. A failure ends the start of the job.
void JpegQuantisationTables() {
    const SCANPARAMETER& n = gNewScanParameter;
    const int x = n.XRes;
    // The first bound that fits wins: 300 gives 3, 301 gives 5 and 600 gives 8.
    const int level = x <= 100 ? 2 : x <= 300 ? 3 : x <= 500 ? 5 : x <= 600 ? 8 : 2;
    const int channels = n.BitsPerPixel < 16 ? 1 : 3;
    const int sampling = n.ScanMode == 7 ? 3 : n.ScanMode == 8 ? 1 : 0;
    const int rc = OvrJFIFGetQuantTb(level, channels, sampling, n.PixelNum, n.LineNum, bDQT_Y, bDQT_C);
    if (rc != 1) {
        DbgPrintf(1, "OvrJFIF Get Quantization Table return = %i", rc);
        Refuse(151, kLongParameterError);
    }
}

// Reads blScanJpegModes and blContinuousScan, so StartJob must set these first. The flags are
// cleared before the early return, so that a simplex job does not inherit the plan of the job
// before it.
void DecideDuplex() {
    const SCANPARAMETER& n = gNewScanParameter;
    blKv9EOPStyleEnabled = pScanner->IsKv9EOPStyle();
    DuplexModeThisJob = 0;
    blDuplex = blDeMuxDuplex = blTransferDuplexTwoSide = blScanRearByDuplex = false;
    if (n.ScanMethod != 4 && n.ScanMethod != 13) return;
    DuplexModeThisJob = pScanner->GetDuplexMode(&gNewScanParameter);
    // Stands after the return for other methods, so a simplex job may combine JPEG and continuous
    // scan.
    if (blScanJpegModes && blContinuousScan) Refuse(151, kLongParameterError);
    switch (DuplexModeThisJob) {
    case 0: blDuplex = true; break;
    case 1: blDuplex = blDeMuxDuplex = true; break;
    case 2:
        // Modes 2 and 3 fix the end-of-page style themselves; modes 0 and 1 keep the scanner's
        // answer.
        blDuplex = blDeMuxDuplex = true;
        blKv9EOPStyleEnabled = true;
        break;
    case 3:
        blDuplex = blDeMuxDuplex = true;
        blKv9EOPStyleEnabled = false;
        break;
    case 4:
    case 5:
        // Modes 4 and 5 leave blDuplex off, so the job gets no rear chain and no DeMux thread.
        if (blContinuousScan) Refuse(151, kLongParameterError);
        break;
    default:
        /* No layout is known for other modes: the job runs as a simplex flow. */
        break;
    }
    blTransferDuplexTwoSide = (blContinuousScan || (n.ExtScanParam & 0x0800)) && !Feature(DF_NO_TWO_FACE_TRANSFER);
    // Looks at the caller's parameter, not the job's: it is true when the caller asked for method
    // 5 and the scanner's own parameter came back with method 4 or 13.
    blScanRearByDuplex = gSaveScanParameter.ScanMethod == 5;
}

// Null means that this side needs no image processing and is no error. The caller owns a chain
// that is returned; EndJob deletes it.
CImageProcess* BuildChain(uint32_t side, const char* text) {
    uint32_t count = 0;
    CImageProcess_InitializeParameter* list = nullptr;
    pScanner->GetImageProcessVariable(side, &count, &list);
    if (count == 0) return nullptr;
    DbgPrintf(1, text, int(count));
    DumpImageProcessVariables(1, count, list);
    auto chain = std::make_unique<CImageProcess>();
    // The status is read from the chain before the throw, and the unique_ptr then frees the chain.
    if (!chain->Initialize(count, list)) Refuse(chain->dwStatus, chain->dwStatusLong);
    return chain.release();
}

// Must follow DecideDuplex, as blDuplex changes the divider and halves the cache limit. A cache
// size of 0x4000000 in duplex gives a hard limit of 0x2000000 and a threshold of 0x1F00000.
void BatchLimits() {
    const BatchScanParameter& b = gBatchScanParameter;
    dwPipeMemoryUsageDivider = blDuplex ? 4 : 2;
    // A size of 0 or above 0x20000000 falls to the fixed limit, which is the same for simplex and
    // duplex.
    if (b.dwMaximumCacheSize >= 1 && b.dwMaximumCacheSize <= 0x20000000)
        i64PipeDiskModeHardLimit = blDuplex ? b.dwMaximumCacheSize / 2 : b.dwMaximumCacheSize;
    else
        i64PipeDiskModeHardLimit = 0x8000000;
    dwBatchScanCachePageLow = 2;
    // A page count out of range becomes 4 and is not clamped to the nearer end: 3 and 33 both give
    // 4.
    dwBatchScanCachePageHigh =
        b.dwReferencePageCount >= 4 && b.dwReferencePageCount <= 32 ? b.dwReferencePageCount : 4;
    // The threshold lies 0x100000 below the hard limit. A limit no larger than that is kept, since
    // the difference would be zero or negative.
    i64BatchScanDisableThreshold =
        i64PipeDiskModeHardLimit > 0x100000 ? i64PipeDiskModeHardLimit - 0x100000 : i64PipeDiskModeHardLimit;
    DbgPrintf(1, " BatchScan - PipeMemoryUsageDivider = %d", int(dwPipeMemoryUsageDivider));
    DbgPrintf(1, " BatchScan - PipeDiskModeHardLimit = %d", int(i64PipeDiskModeHardLimit));
    DbgPrintf(1, " BatchScan - BatchScanPageRange = %d ~ %d ", int(dwBatchScanCachePageLow),
              int(dwBatchScanCachePageHigh));
    DbgPrintf(1, " BatchScan - BatchScanDisableThreshold = %d", int(i64BatchScanDisableThreshold));
}

/* The largest multiple of unit not above limit, at least unit. */
uint32_t Multiple(uint32_t unit, uint32_t limit) {
    unit = model::Divisor(unit);
    // A unit of 3000 and a limit of 65536 give 63000. With a unit of 70000 the quotient is 0, and
    // the maximum brings the result back to 70000.
    return std::max(unit, limit / unit * unit);
}

// Needs dwNewBytesPerLine and, for a demultiplexed job, dwDeDuplexInterlaceSize in bytes. It must
// run before AllocateBuffers, which takes its block size from dwScanBufferSize.
void TransferSizes(uint32_t lineMultiple) {
    const SCANPARAMETER& n = gNewScanParameter;
    const bool duplexMethod = n.ScanMethod == 4 || n.ScanMethod == 13;
    const bool mode3 = duplexMethod && DuplexModeThisJob == 3;
    // Only a starting value; the end of the method may raise it.
    dwScanBufferSize = pScanner->GetTransferSize();
    if (blScanJpegModes) {
        // Compressed data does not come in lines of a fixed size, so the smallest unit is one
        // byte.
        dwMinTransferSize = 1;
    } else {
        uint32_t b = model::Divisor(pScanner->GetLineBoundary());
        // Mode 6 works on pairs of lines: a boundary of 1 becomes 2, and 3 becomes 6.
        if (n.ScanMode == 6) b = GetLCM(b, 2);
        dwMinTransferSize = dwNewBytesPerLine * GetLCM(b, lineMultiple);
    }
    const uint32_t lineUnit = dwNewBytesPerLine * lineMultiple;
    // A unit must hold whole pairs of interlace blocks and whole line groups. With 1000-byte
    // lines, a line multiple of 1 and blocks of 4000, the unit is 8000, and a transfer size of
    // 65536 then gives an IO size of 64000.
    if (blDeMuxDuplex && !mode3)
        dwMinTransferSize = GetLCM(2 * GetLCM(dwDeDuplexInterlaceSize, dwMinTransferSize), lineUnit);
    if (mode3) {
        // With this feature one read is exactly two interlace blocks, whatever the model's
        // transfer size; otherwise it is as many whole units as fit.
        dwDefaultIOSize = Feature(DF_DOUBLE_INTERLACE_IO)
                              ? 2 * dwDeDuplexInterlaceSize
                              : Multiple(GetLCM(2 * dwDeDuplexInterlaceSize, lineUnit), dwScanBufferSize);
    } else {
        dwDefaultIOSize = Multiple(dwMinTransferSize, dwScanBufferSize);
    }
    // The buffer must take one pair of blocks even when the model's transfer size is smaller.
    if (blDeMuxDuplex) dwScanBufferSize = std::max(dwScanBufferSize, 2 * dwDeDuplexInterlaceSize);
    // For raw data a whole default read must fit. JPEG jobs keep the model's size unless it is 0.
    if (!blScanJpegModes) dwScanBufferSize = std::max(dwScanBufferSize, dwDefaultIOSize);
    else if (dwScanBufferSize == 0) dwScanBufferSize = dwDefaultIOSize;
    /* A zero size from the model or the device leaves no buffer to read into. */
    if (dwScanBufferSize == 0 || dwDefaultIOSize == 0) Refuse(151, kLongParameterError);
}

// One block of 16 scan buffers serves all: the first IO buffer starts at 0, the second at 4 and
// the image area at 8. With a size of 64000 these are offsets 0, 256000 and 512000. Only
// pAllocBuffer is ever deleted.
void AllocateBuffers() {
    DbgPrintf(1, "Allocate buffer size=%d", int(dwScanBufferSize));
    // The cast keeps the product out of 32-bit arithmetic, where a large scan buffer would
    // overflow. A failed allocation throws and ends in StartJob's bad_alloc handler.
    pAllocBuffer = new uint8_t[16 * size_t(dwScanBufferSize)];
    pIOBuffer[0] = pAllocBuffer;
    pIOBuffer[1] = pAllocBuffer + 4 * size_t(dwScanBufferSize);
    pImageBuffer[0] = pImage2Buffer[0] = pAllocBuffer + 8 * size_t(dwScanBufferSize);
    DbgPrintf(1, "Alloc Buffer @ =%x ", unsigned(reinterpret_cast<uintptr_t>(pAllocBuffer)));
    DbgPrintf(1, "  IO  Buffer @ =%x / %x ", unsigned(reinterpret_cast<uintptr_t>(pIOBuffer[0])),
              unsigned(reinterpret_cast<uintptr_t>(pIOBuffer[1])));
    DbgPrintf(1, "Image Buffer @ =%x / %x ", unsigned(reinterpret_cast<uintptr_t>(pImageBuffer[0])),
              unsigned(reinterpret_cast<uintptr_t>(pImage2Buffer[0])));
}

// Only a result of 1 counts as started. On refusal the threads already running stay alive until
// EndJob releases and joins them.
void StartThread(OvraThread* thread, OvraThreadRoutine routine, uint64_t* id, const char* text) {
    if (text) DbgPrintf(1, "%s", text);
    if (CreateOvraThread(thread, routine, nullptr, id) != 1) Refuse(250, kLongSystemError);
}

}  // namespace

void LogScanParameter(const char* prefix, const SCANPARAMETER& p, bool withExt2) {
    struct Field {
        const char* name;
        long value;
    };
    // Every value is widened to long, so that fields of different widths share one table and one
    // format.
    const Field fields[] = {
        {"Left", p.Left}, {"Top", p.Top}, {"Width", p.Width}, {"Length", p.Length}, {"PixelNum", p.PixelNum},
        {"LineNum", p.LineNum}, {"ScanMode", p.ScanMode}, {"ScanMethod", p.ScanMethod},
        {"BitPerPixel", p.BitsPerPixel}, {"ScanSpeed", p.ScanSpeed}, {"Contrast", p.Contrast},
        {"Brightness", p.Brightness}, {"HTPatternNo", p.HTPatternNo}, {"Highlight", p.Highlight},
        {"Shadow", p.Shadow}, {"ColorFilter", p.ColorFilter}, {"Invert", p.Invert},
        {"IntelligentMultiFeedStyle", p.IntelligentMultiFeedStyle}};
    for (const Field& f : fields) DbgPrintf(1, "%s.ScanParameter.%s = %i", prefix, f.name, int(f.value));
    DbgPrintf(1, "%s.ScanParameter.ExtScanParam = 0x%X", prefix, p.ExtScanParam);
    // byTotalpages is logged twice here, under two names.
    const Field more[] = {{"RExposure", p.RExposure}, {"GExposure", p.GExposure}, {"BExposure", p.BExposure},
                          {"XRes", p.XRes}, {"YRes", p.YRes}, {"RGain", p.RGain}, {"GGain", p.GGain},
                          {"BGain", p.BGain}, {"lensPosition", p.lensPosition},
                          {"byBackgroundLines", p.byBackgroundLines}, {"byPagesThisJob", p.byTotalpages},
                          {"EnableBatchScan", p.EnableBatchScan}, {"wPaperLength", p.wPaperLength},
                          {"ExtIndex", p.ExtIndex}, {"ExtSize", p.ExtSize}, {"MaxPaperScan", p.byTotalpages},
                          {"UltraSonicIntension", p.UltraSonicIntension},
                          {"CompressionArgument", p.CompressionArgument}, {"HiWordLength", p.HiWordLength},
                          {"HiWordLineNum", p.HiWordLineNum}};
    for (const Field& f : more) DbgPrintf(1, "%s.ScanParameter.%s = %i", prefix, f.name, int(f.value));
    if (withExt2) DbgPrintf(1, "%s.ScanParameter.ExtScanParam2 = 0x%0X", prefix, unsigned(p.ExtScanParam2));
}

// The first rule that fails decides the result. The failure is only logged and the status pair
// stays as it was, so the caller has to report it.
bool CheckScanParameter(const SCANPARAMETER& p) {
    const uint8_t m = p.ScanMode;
    if (m >= 12 || m == 5) return Fail("Unknown scan mode");
    uint32_t depth = p.BitsPerPixel;
    if (m == 6) {
        const bool ycc = Feature(DF_YCC_IMAGE_TYPE) || Feature(1) || Feature(2) || Feature(3) || Feature(4) ||
                         InqBit(128, 6) || InqBit(129, 7);
        if (!ycc) return Fail("Not support Kv9 YCC");
        if (p.CompressionArgument != 0) return Fail("Not support Kv9 YCC compression argument");
    }
    if (m >= 7 && m <= 10) {
        if (!InqBit(129, 3)) return Fail("Not support Jx4 JPEG");
        if (p.BitsPerPixel != 24) return Fail("Not supported BitsPerPixel for Jx4 JPEG(Color mode)");
        const uint8_t c = p.CompressionArgument;
        if (!(c <= 100 || (c >= 128 && c <= 131))) return Fail("Not support Jx4 Jpeg compression argument");
        // The 24 bits are three channels of 8, and DepthAllowed wants the depth of one channel.
        depth = 8;
    } else if (m == 11) {
        if (!InqBit(129, 3)) return Fail("Not support Jx4 JPEG");
        if (p.BitsPerPixel != 8) return Fail("Not supported BitsPerPixel for Jx4 JPEG(Gray mode)");
        depth = 8;
    } else if (m == 3 || m == 4 || m == 6) {
        // Without this test the division would hide a bad depth: 25 bits would become 8 and pass.
        if (p.BitsPerPixel % 3) return Fail(kDepthError);
        depth = p.BitsPerPixel / 3u;
    }
    if (!DepthAllowed(depth, m)) return Fail(kDepthError);

    const uint8_t method = p.ScanMethod, methods = model::Inq(62);
    // One shared bit is enough for two methods: 0x20 in byte 62 allows both method 0 and method 1.
    // Method 13, which DecideDuplex accepts from the scanner's own parameter, is refused here.
    const bool methodOk = method < 6 && ((method == 0 && (methods & 0xA0)) || (method == 1 && (methods & 0x70)) ||
                                         ((method == 2 || method == 3) && (methods & 0x08)) ||
                                         ((method == 4 || method == 5) && (methods & 0x04)));
    if (!methodOk) return Fail("Device does not support this scan method");

    /* A resolution of 0 divides every size the job derives from it. */
    if (p.XRes == 0 || p.YRes == 0) return Fail("Resolution is zero");
    // The byte counts in hundreds: 6 stands for a maximum of 600.
    const uint32_t maximum = uint32_t(model::Inq(38)) * 100;
    if (p.XRes > maximum || p.YRes > maximum) return Fail("Resolution exceed device's resolution");
    if (p.XRes != p.YRes && !InqBit(50, 0)) return Fail("Device does not support X/Y resolution different");

    /* A boundary of 0 from the device cannot be checked and is skipped. */
    const uint32_t b = PixelBoundary(p);
    // With a boundary of 8, 2552 pixels pass, while 2550 leave a remainder of 6 and fail.
    if (b && !Feature(DF_ANY_PIXEL_COUNT) && p.PixelNum % b) return Fail("Pixel boundary is error");

    /* The line count, when one is given, must be a multiple of the line
     * boundary (2 for mode 6); an unlimited length is not checked. */
    const uint32_t lines = model::LineCount(p);
    const uint32_t lineBoundary = m == 6 ? 2 : 1;
    if (lines != 0 && lines != 0xFFFFFFFF && lines % lineBoundary) return Fail("Line boundary is error");

    // Without a scanner the mode counts as 0, which skips the two duplex checks below.
    const uint32_t duplexMode = pScanner ? pScanner->GetDuplexMode(&p) : 0;
    if ((duplexMode == 4 || duplexMode == 5) && method == 4) {
        if (p.ExtScanParam & 0x2000) return Fail("Device Duplex mode in simplex flow --> Can not do duplex continuous scan");
        if (p.ExtScanParam & 0x0800)
            return Fail("Device Duplex mode in simplex flow --> Can not transfer both side in duplex mode");
    }
    if ((p.ExtScanParam & 0x0008) && (p.ExtScanParam & 0x0400))
        return Fail("Set Continue Scan and Stop Scan if multi feed. Logic Error");
    if (!InqBit(133, 1) && (p.IntelligentMultiFeedStyle & 3))
        return Fail("Firmware does not support intelligent multi feed but AP set it.");
    return true;
}

// Works on gSaveScanParameter, which must be filled in before the call. On false the status pair
// holds the reason, and EndJob has to run to release what was set up.
bool StartJob() {
    DbgPrintf(1, "=>StartJob()");
    // The threads of an earlier start are still running, so the next page joins that job and
    // nothing is built again.
    if (blThreadScanning) {
        blAPJobWorking = true;
        DbgPrintf(1, "<=StartJob() ret=%d", 1);
        return true;
    }
    try {
        const uint32_t lineMultiple = model::Divisor(model::Inq(150));
        // The lock is taken only when the preparation succeeded; EndJob undoes both in reverse
        // order.
        if (!pIo->PrepareReadImage() || !pIo->IoLockStart()) FromTransport();
        if (Feature(DF_NVM_FOR_SCAN)) {
            if (!CNvmRecord(CurrentNvmDevice()).ReadNVMDataInternal(&NvmScanner)) throw uint32_t(dwStatus);
            pScanner->SetNvmData(&NvmScanner);
        }
        if (model::FeederMethod(gSaveScanParameter.ScanMethod)) {
            if (!pIo->MediaCheck(0, 1, &bLastADFStatus)) FromTransport();
            // Bit 0 clear stops a feeder job here, before the lamp check and before any buffer or
            // thread exists.
            if (!(bLastADFStatus & 1)) Refuse(105, 2015);
        }
        // The cast matters: the handler below catches uint32_t and no other integer type.
        if (!DoLightCheck()) throw uint32_t(dwStatus);

        pScanner->SetScanParameter(&gSaveScanParameter);
        // From here gSaveScanParameter is what the caller asked for and gNewScanParameter what the
        // device will scan; the two may differ in size and method.
        pScanner->GetNewScanParameter(&gNewScanParameter);
        LogScanParameter("IO", gNewScanParameter, false);
        const SCANPARAMETER& n = gNewScanParameter;
        if (Feature(DF_HARDWARE_JPEG) && InqBit(129, 3)) JpegQuantisationTables();

        dwScanningPage = 0;
        dwMessageStatus = dwMessageStatusLong = 0;
        dwAPEndingPage = 0;
        bDuplexNextADFStatus = 0;
        SetStatusPair(0, 0);
        // These masks convert to bool by testing for nonzero, so even 0x08000000 is not cut off.
        blContinuousScan = n.ExtScanParam & 0x2000;
        blContinueScanInMultiFeed = n.ExtScanParam & 0x0400;
        blContinueScanInSkewError = n.ExtScanParam2 & 0x08000000;
        // Both halves at 0xFFFF form the line count 0xFFFFFFFF, which CheckScanParameter also
        // leaves unchecked.
        blUnlimitScanLength = n.LineNum == 0xFFFF && n.HiWordLineNum == 0xFFFF;
        blScanJpegModes = model::JpegMode(n.ScanMode);

        DecideDuplex();
        // Rounds down to whole bytes: 2550 pixels of 24 bits give 7650, and 2552 pixels of 1 bit
        // give 319.
        dwNewBytesPerLine = uint32_t(n.PixelNum) * n.BitsPerPixel / 8;
        dwBytesPerLine = uint32_t(gSaveScanParameter.PixelNum) * gSaveScanParameter.BitsPerPixel / 8;
        if (blDeMuxDuplex) {
            uint8_t type = 0;
            pScanner->GetDeMuxDuplexInformation(&type, &dwDeDuplexInterlaceSize);
            // Type 1 reports the block in lines: 8 lines of 7650 bytes become 61200. For other
            // types the size is used as it comes.
            if (type == 1) dwDeDuplexInterlaceSize *= dwNewBytesPerLine;
            if (dwDeDuplexInterlaceSize == 0) Refuse(151, kLongParameterError);
        }

        pImageProcessObj = BuildChain(0, "Front Page Image Process Count = %i");
        if (blDuplex) pImageProcessRearObj = BuildChain(1, "Rear Page Image Process Count = %i");

        BatchLimits();
        const bool driverJpeg = Feature(DF_HARDWARE_JPEG) && InqBit(129, 3);
        const bool secondThread = blScanJpegModes && Feature(DF_JPEG_RAW_DATA);
        // One bit for each part of the job, for CreateJobPipes. Bits 1, 2, 16 and 32 follow the
        // same conditions as the thread starts below and must stay in step with them. A
        // demultiplexed duplex job with a front chain and nothing else gives 7.
        const uint32_t c = (pImageProcessObj ? 1 : 0) | (blDeMuxDuplex ? 2 : 0) | (blDuplex ? 4 : 0) |
                           (blTransferDuplexTwoSide ? 8 : 0) | (driverJpeg ? 16 : 0) | (secondThread ? 32 : 0);

        /* Page sizes of the device (F) and of the caller (G). */
        int64_t f, g;
        if (blUnlimitScanLength) {
            // No length is known in advance, so a nominal page of 4 MiB is used.
            f = g = 0x400000;
        } else if (blContinuousScan) {
            // Takes 14 times the vertical resolution as the line count: at 300 and 7650 bytes per
            // line that is 4200 lines, or 32130000 bytes.
            f = g = int64_t(dwNewBytesPerLine) * 14 * n.YRes;
        } else {
            f = int64_t(dwNewBytesPerLine) * int64_t(LineCountOf(n));
            g = int64_t(dwBytesPerLine) * int64_t(LineCountOf(gSaveScanParameter));
        }
        i64FullImageSize = f;
        TransferSizes(lineMultiple);
        AllocateBuffers();
        constexpr int64_t kLargest = 150000000000LL;
        // Thrown by hand so that an impossible page size ends with the same status as a real lack
        // of memory.
        if (g > kLargest && !blContinuousScan && !blUnlimitScanLength) throw std::bad_alloc();
        CreateJobPipes(c, f, g);
        // Zero means that the caller set no limit, and the pipe keeps its own.
        if (gBatchScanParameter.dwMaximumCachePage) pIOPipe->SetMaximumPageCount(gBatchScanParameter.dwMaximumCachePage);

        if (blContinuousScan) {
            DbgPrintf(1, "Continuous scan reset variables");
            // The reader starts as if a page had just ended. The pipe pointers are copied below,
            // so this must come after CreateJobPipes.
            GetBufferStatus = GetBufferStatusRecord{};
            GetBufferStatus.dwStage = 3;
            ReadScanStatus = ReadScanStatusRecord{};
            ReadScanStatus.dwCurrentType = kPacketEndOfPage;
            ReadScanStatus.bADFStatus = bLastADFStatus;
            ReadScanStatus.pPipe = pReadPipe;
            ReadScanStatus.pRearPipe = blTransferDuplexTwoSide ? pReadPipeRear : nullptr;
            EnterOvraCriticalSection(&csScanningStatus);
            blCancelFlag = false;
            LeaveOvraCriticalSection(&csScanningStatus);
        }
        DbgPrintf(1, "Reset background event");
        // Done before any worker exists; a later reset could wipe out a CompleteBackground call
        // from a thread of this job.
        LockOvraMutex(&mutexBackgroundVars);
        blIsBackgroundComplete = false;
        blAPWaitingBackground = false;
        UnlockOvraMutex(&mutexBackgroundVars);

        // Threads start from the reading end back to the source, so the consumers exist before the
        // IO thread brings in data. IOThread must stay last, because EndJob reads its handle as
        // the sign of a full start.
        if (secondThread)
            StartThread(&threadImageProcess2, ImageProcess2Thread, &threadIdImageProcess2, "Create ImageProcess2 thread");
        if (pImageProcessObj)
            StartThread(&threadImageProcess, ImageProcesingThread, &threadIdImageProcess, "Create ImageProcess thread");
        if (driverJpeg) StartThread(&threadJPEGDec, JPEGDecodeThread, &threadIdJPEGDec, nullptr);
        if (blDeMuxDuplex) StartThread(&threadDeMux, DeDuplexThread, &threadIdDeMux, "Create DeMux thread");
        StartThread(&threadIO, IOThread, &threadIdIO, "Create IO thread");
        blThreadScanning = true;
        blAPJobWorking = true;
        DbgPrintf(1, "<=StartJob() ret=%d", 1);
        return true;
    } catch (uint32_t code) {
        // The code is only logged, since whoever threw it has left the status behind.
        DbgPrintf(1, "Get error code=%d", int(code));
    } catch (const std::bad_alloc& e) {
        DbgPrintf(1, "memory allocation failed : %s", e.what());
        // The text of the exception tells a full disk from a lack of memory; the 9 characters
        // compared are the whole word, so more text may follow it.
        if (std::strncmp(e.what(), "DISK_FULL", 9) == 0) {
            DbgPrintf(1, "Maybe Disk full for allocation");
            SetStatusPair(186, 186);
        } else {
            SetStatusPair(127, 2006);
        }
    }
    blThreadScanning = false;
    blAPJobWorking = false;
    DbgPrintf(1, "<=StartJob() ret=%d", 0);
    return false;
}

// Lets the threads end, joins them, and only then frees what they use. The result is false when
// the release packet carries an error or the transport cannot finish.
bool EndJob() {
    DbgPrintf(1, "=>EndJob() ");
    bool ret = true;
    /* Threads started before the IO thread failed to start end on a release
     * packet of their own. */
    if (!IsValidOvraThread(&threadIO)) {
        // No IO thread exists to send the end packet, so each started thread gets one on its own
        // input pipe. The write results can be ignored, as the pipes are failed below in any case.
        PipePacketHeader end = MakePacket(kPacketEndOfScan, 0);
        end.blEndJob = 1;
        if (IsValidOvraThread(&threadImageProcess2)) WritePacket(pImage2InputPipe, end);
        if (IsValidOvraThread(&threadImageProcess)) WritePacket(pImageInputPipe, end);
        if (IsValidOvraThread(&threadJPEGDec)) WritePacket(pJPEGDecodeInputPipe, end);
        if (IsValidOvraThread(&threadDeMux)) WritePacket(pIOPipe, end);
    } else if (blContinuousScan && blThreadScanning) {
        // Pages may still be queued that the caller never read. They are dropped up to the packet
        // that ends the job, whose status becomes the status of the job.
        DbgPrintf(1, "  EndJob continuous scan withdraw image data in pipe.");
        ReadScanWithdrawBuffer();
        const PipePacketHeader release = DrainToRelease(blTransferDuplexTwoSide, true);
        blThreadScanning = false;
        SetStatusPair(release.dwStatus, release.dwStatusLong);
        ret = release.dwStatus == 0;
    }
    /* A thread may still wait on a pipe whose other side is gone: the caller
     * stopped reading after a failed page, or the device went away. The
     * scan is cancelled and every pipe failed, so that each thread ends;
     * the threads are joined before their buffers are freed. */
    EnterOvraCriticalSection(&csScanningStatus);
    // Raised before the pipes fail, so that a thread woken by a failed pipe already finds the scan
    // cancelled.
    blCancelFlag = true;
    LeaveOvraCriticalSection(&csScanningStatus);
    for (CExtPipe* pipe : PipeCreated)
        if (pipe) pipe->Fail();
    OvraThread* threads[] = {&threadIO, &threadDeMux, &threadJPEGDec, &threadImageProcess, &threadImageProcess2};
    for (OvraThread* t : threads) {
        // An invalid handle belongs to a thread that this job never started.
        if (!IsValidOvraThread(t)) continue;
        WaitOvraThread(t);
        DestroyOvraThread(t);
    }
    /* A job cancelled in the middle of the batch ends here with its threads:
     * the next page must start a new job, not read the freed pipes. */
    blThreadScanning = false;
    blAPJobWorking = false;
    // Deleting null does nothing, so a job that failed before AllocateBuffers passes here too.
    delete[] pAllocBuffer;
    pAllocBuffer = nullptr;
    delete[] pJPEGDecodeBuffer;
    pJPEGDecodeBuffer = nullptr;
    blScanFromMemory = false;
    dwScanningPage = 0;
    // These pointed into the block just freed and are only cleared, not deleted.
    pIOBuffer[0] = pIOBuffer[1] = nullptr;
    EnterOvraCriticalSection(&csScanningStatus);
    // Lowered only after the join, so no thread can miss it. StartJob clears the flag for
    // continuous scans alone; other jobs rely on this reset.
    blCancelFlag = false;
    LeaveOvraCriticalSection(&csScanningStatus);
    std::fill(std::begin(pImageBuffer), std::end(pImageBuffer), nullptr);
    std::fill(std::begin(pImage2Buffer), std::end(pImage2Buffer), nullptr);
    DeleteJobPipes();
    delete pImageProcessObj;
    pImageProcessObj = nullptr;
    delete pImageProcessRearObj;
    pImageProcessRearObj = nullptr;
    pIo->IoLockEnd();
    // A failure here replaces the status taken from the release packet above.
    if (!pIo->FinishReadImage()) {
        SetStatusPair(pIo->GetStatus(), pIo->dwErrorCode);
        ret = false;
    }
    DbgPrintf(1, "<=EndJob() ret=%d", ret);
    return ret;
}

}  // namespace ovrlld
