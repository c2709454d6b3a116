/* The job start: the device prepared for the job (reservation, read-back
 * image, NVM, paper and lamp, window, hardware image processing, imprinter,
 * duplex layout), the job's flags from the device scan parameter and the
 * stage chains; the buffers, pipes and threads follow (JobResources.cpp). */
#include <cstring>
#include <new>

#include "ByteOrder.h"
#include "CImprinter.h"
#include "IoObject.h"
#include "JobStartFailure.h"
#include "NvmAccess.h"
#include "OvrDrvStatus.h"
#include "ScanEngine.h"
#include "StageChains.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint16_t kHWImageProcessBlock = 0x98;
constexpr uint16_t kDuplexInformation = 0xB2;
constexpr uint32_t kHWBlockSize = 68;
/* Duplex transfer modes 0 to 7 are the ones the driver knows. */
constexpr uint32_t kLastDuplexMode = 7;
constexpr uint64_t kLargestInterleaveUnit = 1u << 28;

void Transport(bool ok) {
    if (!ok) throw TransportFailure{};
}

/* The coded failure of a transport step: its status, never 0. */
[[noreturn]] void TransportCode(const IoObject* io) {
    throw CodedFailure{io->dwStatus ? io->dwStatus : int32_t(kSystemError)};
}

void LogDeviceParameter(const SCANPARAMETER_VER200& p) {
    DbgPrintf(1, "IO.ScanParameter.Size    = %i", int(p.Size));
    DbgPrintf(1, "IO.ScanParameter.BaseRes = %i", int(p.BaseRes));
    DbgPrintf(1, "IO.ScanParameter.Left    = %i", int(p.Left));
    DbgPrintf(1, "IO.ScanParameter.Top     = %i", int(p.Top));
    DbgPrintf(1, "IO.ScanParameter.Width   = %i", int(p.Width));
    DbgPrintf(1, "IO.ScanParameter.Length  = %i", int(p.Length));
    DbgPrintf(1, "IO.ScanParameter.XRes    = %i", int(p.XRes));
    DbgPrintf(1, "IO.ScanParameter.YRes    = %i", int(p.YRes));
    DbgPrintf(1, "IO.ScanParameter.PixelNum  = %i", int(p.PixelNum));
    DbgPrintf(1, "IO.ScanParameter.LineNum   = %i", int(p.LineNum));
    DbgPrintf(1, "IO.ScanParameter.BytesPerLine = %i", int(p.BytesPerLine));
    DbgPrintf(1, "IO.ScanParameter.ScanMode     = 0x%08X", unsigned(p.ScanMode));
    DbgPrintf(1, "IO.ScanParameter.ScanMethod   = %i", int(p.ScanMethod));
    DbgPrintf(1, "IO.ScanParameter.Compression  = 0x%04X", unsigned(p.Compression));
    DbgPrintf(1, "IO.ScanParameter.BitsPerPixel = %i", int(p.BitsPerPixel));
    DbgPrintf(1, "IO.ScanParameter.SpeedMode    = %i", int(p.SpeedMode));
    DbgPrintf(1, "IO.ScanParameter.Contrast     = %i", int(p.Contrast));
    DbgPrintf(1, "IO.ScanParameter.Brightness   = %i", int(p.Brightness));
    DbgPrintf(1, "IO.ScanParameter.DitherIndex  = %i", int(p.DitherIndex));
    DbgPrintf(1, "IO.ScanParameter.Highlight    = %i", int(p.Highlight));
    DbgPrintf(1, "IO.ScanParameter.Shadow       = %i", int(p.Shadow));
    DbgPrintf(1, "IO.ScanParameter.ColorFilter  = %i", int(p.ColorFilter));
    DbgPrintf(1, "IO.ScanParameter.Invert       = %i", int(p.Invert));
    DbgPrintf(1, "IO.ScanParameter.CtrlMode     = %i", int(p.CtrlMode));
    DbgPrintf(1, "IO.ScanParameter.CacheMode    = %i", int(p.CacheMode));
    DbgPrintf(1, "IO.ScanParameter.CacheSize    = %i", int(p.CacheSize));
    DbgPrintf(1, "IO.ScanParameter.JobPages     = %i", int(p.JobPages));
    DbgPrintf(1, "IO.ScanParameter.DetectFeedLength  = %i", int(p.DetectFeedLength));
    DbgPrintf(1, "IO.ScanParameter.byBackgroundLines = %i", int(p.byBackgroundLines));
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthBottom = %i", int(p.TuneScanLengthBottom));
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthTop = %i", int(p.TuneScanLengthTop));
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthLeft = %i", int(p.TuneScanLengthLeft));
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthRight = %i", int(p.TuneScanLengthRight));
    DbgPrintf(1, "IO.ScanParameter.ExtParam0 = 0x%08X", unsigned(p.ExtParam0));
    DbgPrintf(1, "IO.ScanParameter.ExtParam1 = 0x%08X", unsigned(p.ExtParam1));
    DbgPrintf(1, "IO.ScanParameter.ExtParam2 = 0x%08X", unsigned(p.ExtParam2));
    DbgPrintf(1, "IO.ScanParameter.ExtParam3 = 0x%08X", unsigned(p.ExtParam3));
    DbgPrintf(1, "IO.ScanParameter.ExtParam4 = 0x%08X", unsigned(p.ExtParam4));
}

/* Quantisation tables of a scan the device compresses to JPEG. */
void QuantisationTables(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& io) {
    const int size = io.XRes <= 100 ? 2 : io.XRes <= 300 ? 3 : io.XRes <= 500 ? 5 : 8;
    int channels = 3, sampling = 0;
    switch (io.ScanMode) {
    case 0x06000002: channels = 1; sampling = 0; break;
    case 0x03000004: sampling = 3; break;
    case 0x04000004:
    case 0x05000004: sampling = 1; break;
    default: break;
    }
    const int r = ovrshared::OvrJFIFGetQuantTb(size, channels, sampling, int(io.PixelNum), int(io.LineNum),
                                            item->JpegTables.bDQT_Y, item->JpegTables.bDQT_C);
    if (r != 1) {
        DbgPrintf(1, "OvrJFIF Get Quantization Table return = %i", r);
        throw CodedFailure{int32_t(kParameterCheckError)};
    }
}

void SetJobFlags(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap, const SCANPARAMETER_VER200& io) {
    CScanner* model = item->pScanner;
    item->blContinuousScan = (io.CtrlMode & 5) == 4;
    item->blUnlimitScanLength = io.LineNum == 0xFFFFFFFF;
    item->blScanJpegModes = IsJpegClass(io.ScanMode);
    item->blIRUVScan = ModeClass(io.ScanMode) >= 8 && ModeClass(io.ScanMode) <= 10;
    item->blContinueScanInMultiFeed = (io.ExtParam0 >> 4 & 3) == 0;
    item->blContinueScanInSkewError = (io.ExtParam0 >> 6 & 7) == 1;
    item->blJpegDecodeForAP = model->GetFeature(65) && !IsJpegClass(ap.ScanMode) && IsJpegClass(io.ScanMode);
    item->dwScanningPage = item->dwEndPageCount = item->dwAPEndingPage = 0;
    item->dwStatus = item->dwMessageStatus = 0;
    item->bDuplexNextADFStatus = 0;
    item->blEOFReceived = 0;
    item->blJpegReencode = item->blJpegImageProcess = 0;
    if ((io.ExtParam0 >> 4 & 3) == 1) {
        DbgPrintf(1, " Multiple feed detection, stop scan and eject current scan page => set multi-feed both side");
        model->SetDuplexMultiFeedStyle(2);
    }
    item->blKv9EOPStyleEnabled = model->IsKv9EOPStyle();
}

void SendWindow(CScannerManagerScannerItem* item, const SCANPARAMETER_UNION& io) {
    uint8_t window[kWindowSize] = {};
    item->pScanner->GetWindowDescriptor(item, window);
    const uint32_t cls = ModeClass(io.v200.ScanMode);
    if (item->pScanner->GetFeature(0x3F) && cls >= 8 && cls <= 10)
        PutBe32(window + 39, Be32(window + 39) | (cls - 7) << 24);
    DbgPrintf(1, "Dump Window Descriptor");
    ovrshared::DbgDump(1, window, kWindowSize);
    DbgPrintf(1, "IOThread:Set Window");
    Transport(item->pIo->SetWindow(window, kWindowSize));
    std::memcpy(item->IOScanParameter, &io, sizeof item->IOScanParameter);
}

/* The 68-byte hardware image-processing block of one side. */
void HWBlock(const HWIMAGEPROCPARAMETER_VER200& p, uint16_t side, uint8_t* b) {
    std::memset(b, 0, kHWBlockSize);
    b[2] = 0x64;
    b[3] = kHWBlockSize;
    b[4] = uint8_t(side);
    b[5] = uint8_t(side >> 8);
    const uint8_t bytes[] = {p.AutoColor,      p.BlurLevel, p.SharpenLevel,    p.RemoveBG,   p.BlankDetect,
                             p.Hori_MagSwitch, p.Ver_MagSwitch, p.WatermarkSwitch, p.ImageMode, p.AutoOrientation,
                             p.CropDeskew};
    std::memcpy(b + 6, bytes, sizeof bytes);
    PutBe16(b + 17, p.CropDeskewMarginBottom);
    PutBe16(b + 19, p.CropDeskewMarginRight);
    PutBe16(b + 21, p.CropDeskewMarginTop);
    PutBe16(b + 23, p.CropDeskewMarginLeft);
    b[25] = p.Rotate;
    PutBe32(b + 26, p.ImageWidthResize);
    PutBe32(b + 30, p.ImageHeightResize);
    const uint8_t tail[] = {p.CropBgPaddingR, p.CropBgPaddingG, p.CropBgPaddingB,
                            p.EraseVerticalLine, p.Descreen, p.ColorMatrix};
    std::memcpy(b + 34, tail, sizeof tail);
}

void SendHWImageProcess(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& io) {
    if (!item->pScanner->blHWProcessSet) return;
    HWIMAGEPROCPARAMETER_UNION front, rear;
    item->pScanner->GetAPHWImageProcParm(&front, 0);
    item->pScanner->GetAPHWImageProcParm(&rear, 1);
    uint8_t block[kHWBlockSize];
    if (io.ScanMethod == 4 && std::memcmp(&front, &rear, sizeof front) != 0) {
        HWBlock(front.v200, 0, block);
        Transport(item->pIo->Send(block, kHWBlockSize, kHWImageProcessBlock));
        HWBlock(rear.v200, 1, block);
        Transport(item->pIo->Send(block, kHWBlockSize, kHWImageProcessBlock));
    } else if (io.ScanMethod == 5) {
        HWBlock(rear.v200, 1, block);
        Transport(item->pIo->Send(block, kHWBlockSize, kHWImageProcessBlock));
    } else {
        HWBlock(front.v200, 0, block);
        Transport(item->pIo->Send(block, kHWBlockSize, kHWImageProcessBlock));
    }
}

void StartImprinter(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap,
                    const SCANPARAMETER_VER200& io) {
    CImprinter* imprinter = item->pImprinter;
    if (!imprinter || !imprinter->present() || !IsFeeder(io.ScanMethod)) return;
    const bool passThrough = (ap.ExtParam0 & 0x4000) != 0;
    Transport(imprinter->StartImprinterMotor(imprinter->printEnabled() || passThrough));
    if (imprinter->printEnabled() && !passThrough) Transport(imprinter->EnableImprinterHead());
}

/* The device's duplex transfer mode of a duplex job. A mode the driver does
 * not know is refused: the IO thread and the page calls would each run the
 * job in a layout of their own and wait for each other. */
void ReadDuplexMode(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& io) {
    CScanner* model = item->pScanner;
    item->DuplexModeThisJob = 0;
    if (io.ScanMethod != 4) return;
    uint8_t info[7] = {};
    Transport(item->pIo->Read(info, sizeof info, kDuplexInformation));
    model->SetDuplexMode(info[4]);
    model->SetDeMuxDuplex(uint16_t(Be16(info + 5)));
    item->DuplexModeThisJob = model->GetDuplexMode();
    DbgPrintf(1, " - Get duplex transfer mode = %d", int(item->DuplexModeThisJob));
    if (item->DuplexModeThisJob > kLastDuplexMode) {
        DbgPrintf(1, " - the scanner answers duplex transfer mode %d, which the driver does not know",
                  int(item->DuplexModeThisJob));
        throw CodedFailure{int32_t(kSystemError)};
    }
}

/* The interleave unit of a demultiplexed duplex stream, in bytes: a unit of
 * nothing cannot split the stream, and one longer than the page (or than
 * the transfer sizes can be laid out by) cannot split a page into its two
 * sides. */
uint32_t InterleaveUnit(CScanner* model, const SCANPARAMETER_VER200& io, uint32_t bytesPerLine) {
    uint8_t inLines = 0;
    uint32_t unit = 0;
    model->GetDeMuxDuplexInformation(&inLines, &unit);
    const uint64_t bytes = inLines == 1 ? uint64_t(unit) * bytesPerLine : unit;
    const uint64_t lines = inLines == 1 ? unit : bytesPerLine ? unit / bytesPerLine : 0;
    const bool known = io.LineNum != 0 && io.LineNum != kUnknownLength;
    if (unit == 0 || (known && lines > io.LineNum) || bytes > kLargestInterleaveUnit) {
        DbgPrintf(1, " - an interleave unit of %u %s does not split a page of %u lines into its sides", unit,
                  inLines == 1 ? "lines" : "bytes", io.LineNum);
        throw CodedFailure{int32_t(kSystemError)};
    }
    return uint32_t(bytes);
}

/* Whether the job's JPEG sides can be delivered in its duplex mode: mode 0
 * reads both sides in one block of one length, the rear as bare bytes
 * behind the front's headers, and modes 2 and 3 cut the last units of a
 * page by the raw page's layout, so that compressed sides of their own
 * lengths travel in neither; in the other modes a thread plan is to serve
 * the job's flags. */
bool JpegSidesServed(const CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& io) {
    if (!item->blScanJpegModes || io.ScanMethod != 4) return true;
    const uint32_t mode = item->DuplexModeThisJob;
    return mode != 0 && mode != 2 && mode != 3 && ThreadPlanBuilt(item);
}

/* The flags of the job's duplex transfer mode. */
void DuplexLayout(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap, const SCANPARAMETER_VER200& io) {
    CScanner* model = item->pScanner;
    item->blDuplex = item->blDeMuxDuplex = item->blDuplexBothPageStatus = item->blDuplexMode7 = 0;
    item->blTransferDuplexTwoSide = 0;
    if (io.ScanMethod == 4) {
        if (item->blScanJpegModes && item->blContinuousScan) throw CodedFailure{int32_t(kParameterCheckError)};
        switch (item->DuplexModeThisJob) {
        case 0: item->blDuplex = 1; break;
        case 1: item->blDuplex = item->blDeMuxDuplex = 1; break;
        case 2:
        case 3:
            item->blDuplex = item->blDeMuxDuplex = 1;
            item->blKv9EOPStyleEnabled = item->DuplexModeThisJob == 2 ? 1 : 0;
            break;
        case 4:
        case 5:
            if (item->blContinuousScan) throw CodedFailure{int32_t(kParameterCheckError)};
            if (model->GetDuplexMultiFeedStyle() == 2) {
                DbgPrintf(1, " duplex multi-feed: set both page(status), reset duplex transfer mode = %d", 6);
                model->SetDuplexMode(6);
                item->blDuplex = item->blDuplexBothPageStatus = 1;
            }
            break;
        case 6: item->blDuplex = item->blDuplexBothPageStatus = 1; break;
        case 7: item->blDuplex = item->blDuplexMode7 = 1; break;
        default: break;
        }
        /* Modes 6 and 7 send a sheet's rear as a page of its own, ended
         * apart from the front, while a continuous scan ends each sheet with
         * one end on the front pipe and the two-side transfer takes the rear
         * as bare bytes in step with the front: refused, as modes 4 and 5. */
        if (item->blContinuousScan && (item->blDuplexBothPageStatus || item->blDuplexMode7)) {
            DbgPrintf(1, " - a continuous scan of both sides in duplex transfer mode %d is not supported",
                      int(item->DuplexModeThisJob));
            throw CodedFailure{int32_t(kParameterCheckError)};
        }
        if (item->blContinuousScan && !model->GetFeature(0x2C)) item->blTransferDuplexTwoSide = 1;
    }
    item->blScanRearByDuplex = io.ScanMethod == 4 && ap.ScanMethod == 5;
}

/* One stage chain from a model's list; null without stages. */
CImageProcess* BuildChain(const char* what, uint32_t count, CImageProcess_InitializeParameter* list) {
    if (!count) return nullptr;
    DbgPrintf(1, what, int(count));
    DumpImageProcessVariables(1, count, list);
    CImageProcess* chain = nullptr;
    int32_t status = 0;
    if (!CreateStageChain(count, list, &chain, &status)) {
        delete chain;
        throw CodedFailure{status ? status : int32_t(kUnknownError)};
    }
    return chain;
}

void DeleteChains(CScannerManagerScannerItem* item) {
    delete item->pImageProcessObj;
    delete item->pImageProcessRearObj;
    delete item->pImageProcessIRUVObj;
    item->pImageProcessObj = item->pImageProcessRearObj = item->pImageProcessIRUVObj = nullptr;
    item->blJpegImageProcess = 0;
}

void BuildChains(CScannerManagerScannerItem* item) {
    CScanner* model = item->pScanner;
    uint32_t count = 0;
    CImageProcess_InitializeParameter* list = nullptr;
    model->GetImageProcessVariable(0, &count, &list);
    item->pImageProcessObj = BuildChain("Front Page Image Process Count = %i", count, list);
    if (item->pImageProcessObj && item->blScanJpegModes) item->blJpegImageProcess = 1;
    if (item->blDuplex) {
        model->GetImageProcessVariable(1, &count, &list);
        item->pImageProcessRearObj = BuildChain("Rear Page Image Process Count = %i", count, list);
        if (item->pImageProcessRearObj && item->blScanJpegModes) item->blJpegImageProcess = 1;
    }
    if (item->blIRUVScan) {
        uint32_t n = 0;
        CImageProcess_InitializeParameter* l = nullptr;
        model->GetIRUVImageProcessVariable(&n, &l);
        item->pImageProcessIRUVObj = BuildChain("IR & UV Image Process Count = %i", n, l);
    }
}

void Prepare(CScannerManagerScannerItem* item) {
    IoObject* io = item->pIo;
    CScanner* model = item->pScanner;
    if (!io->PrepareReadImage() || !io->IoLockStart()) TransportCode(io);
    if (item->dwInterfaceType == LINK_VIRTUAL) io->SetIOTimeout(180);
    /* The job's release first: a job that an earlier client left in the
     * scanner (a front end killed in the middle of a page) ends there, with
     * its sheet, and this job reads nothing of it. A scanner without such a
     * job may refuse the release. */
    io->ReleaseUnit(2);
    Transport(io->ReserveUnit(2));
    io->SetIOTimeout(0);

    if (item->blSendJob && item->dwSendImageDataSize && item->pSendImageData) {
        Transport(io->Send(item->bSendImageInfo, item->bSendImageInfo[3], 0x9A));
        Transport(io->Send(item->pSendImageData, item->dwSendImageDataSize, 0));
        delete[] item->pSendImageData;
        item->pSendImageData = nullptr;
        item->dwSendImageDataSize = 0;
    }

    if (model->GetFeature(0x1D)) {
        uint8_t inquiry[kInquirySize];
        model->GetInquiryData(inquiry);
        if (inquiry[89] & 0x10) {
            uint8_t nvm[kNvmReadBuffer] = {};
            uint8_t version = 0;
            uint16_t size = 0;
            const long r = InternalReadNVMData_Full(item, nvm, &version, &size);
            if (r != 0) throw CodedFailure{item->dwStatus ? item->dwStatus : int32_t(r)};
            model->SetNVMData(nvm, version, size);
        }
    }
}

void PaperCheck(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap) {
    if (item->blSendJob || !IsFeeder(ap.ScanMethod)) {
        item->bLastADFStatus = 1;
        return;
    }
    uint8_t reply[5] = {};
    if (!item->pIo->MediaCheck(reply, sizeof reply, 0)) TransportCode(item->pIo);
    item->bLastADFStatus = reply[4];
    if (!(reply[4] & 1)) throw CodedFailure{int32_t(kNoPaperInADF)};
}

/* The device parameter of the job, derived by the model and sent as the
 * window, with the job's flags. */
SCANPARAMETER_UNION DeviceParameter(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap) {
    CScanner* model = item->pScanner;
    model->TransformScanParameter(item);
    SCANPARAMETER_UNION io;
    model->GetNewScanParameter(&io);
    LogDeviceParameter(io.v200);
    if (IsJpegClass(io.v200.ScanMode)) QuantisationTables(item, io.v200);
    SetJobFlags(item, ap, io.v200);
    SendWindow(item, io);
    return io;
}

/* The duplex flags, the interleave of a demultiplexed stream, the stage
 * chains and the JPEG re-encoding of the device parameter; the device
 * bytes per line. */
uint32_t SideChains(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap, const SCANPARAMETER_VER200& io) {
    CScanner* model = item->pScanner;
    DuplexLayout(item, ap, io);
    const uint32_t bytesPerLine = uint32_t(io.BitsPerPixel) * io.PixelNum / 8;
    if (item->blDeMuxDuplex) item->dwDeDuplexInterlaceSize = InterleaveUnit(model, io, bytesPerLine);
    BuildChains(item);
    if (model->GetFeature(0x40) && IsJpegClass(io.ScanMode))
        item->blJpegReencode = item->blJpegImageProcess ? 0 : item->blScanJpegModes && (io.CtrlMode & 2);
    return bytesPerLine;
}

}  // namespace

bool StartJob(CScannerManagerScannerItem* item) {
    DbgPrintf(1, "=>StartJob()");
    bool ok = true;
    if (!item->blJobStarted) {
        try {
            CScanner* model = item->pScanner;
            Prepare(item);
            SCANPARAMETER_UNION ap;
            model->GetAPScanParameter(&ap);
            PaperCheck(item, ap.v200);
            if (!DoLightCheck(item)) throw CodedFailure{item->dwStatus ? item->dwStatus : int32_t(kUnknownError)};
            model->blRawTransfer = 0;
            SCANPARAMETER_UNION io = DeviceParameter(item, ap.v200);
            SendHWImageProcess(item, io.v200);
            StartImprinter(item, ap.v200, io.v200);
            ReadDuplexMode(item, io.v200);
            uint32_t bytesPerLine = SideChains(item, ap.v200, io.v200);
            if (!JpegSidesServed(item, io.v200)) {
                DbgPrintf(1, " - JPEG sides cannot be transferred in duplex mode %d", int(item->DuplexModeThisJob));
                if (!item->blJpegDecodeForAP) throw CodedFailure{int32_t(kParameterCheckError)};
                /* The caller asked for the raster: the device is asked for
                 * raw sides, with a window of their own. */
                DbgPrintf(1, " - scan raw sides");
                DeleteChains(item);
                model->blRawTransfer = 1;
                io = DeviceParameter(item, ap.v200);
                bytesPerLine = SideChains(item, ap.v200, io.v200);
            }
            StartJobResources(item, ap, io, bytesPerLine);
        } catch (const TransportFailure&) {
            DbgPrintf(1, "IO error!");
            item->dwStatus = item->pIo->dwStatus ? item->pIo->dwStatus : int32_t(kSystemError);
            ok = false;
        } catch (const CodedFailure& f) {
            DbgPrintf(1, "Get error code=%d", int(f.code));
            item->dwStatus = f.code;
            ok = false;
        } catch (const AllocationFailure& f) {
            DbgPrintf(1, "memory allocation failed : %s", f.what.c_str());
            if (f.what.compare(0, 9, "DISK_FULL") == 0) DbgPrintf(1, "Maybe Disk full for allocation");
            item->dwStatus = int32_t(kAllocateMemoryFailed);
            ok = false;
        } catch (const std::bad_alloc&) {
            DbgPrintf(1, "memory allocation failed : %s", "out of memory");
            item->dwStatus = int32_t(kAllocateMemoryFailed);
            ok = false;
        }
        if (!ok) item->blJobStarted = 0;
    }
    item->blAPJobWorking = item->blJobStarted;
    DbgPrintf(1, "<=StartJob() ret=%d", ok ? 1 : 0);
    return ok;
}

}  // namespace ovrdrv
