/* The sheet-feeder path of the detect-only exports: the strip-wise engine's
 * crop-deskew information call measures the one document of the page. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "InterfaceMultiDoc.h"

namespace imva {
namespace {

// Turns a page record and the scanner's settings into parameters for the measurement engine and
// writes the measured document as one position record to (*pDes)[0]. A single image is read in
// place through a pointer moved to the page window, while a band list is first copied into a row
// table that is freed at the end. The settings are cached per export and scanner behind a lock,
// and the engine is held for the whole call. Failures leave the do-while block by break, so the
// reset, the freeing and the status report share one exit.
constexpr const char* kSrc = "Interface.c";
constexpr uint32_t kLog = 0x80000001u;

/* The per-scanner keys of one of the two exports, read at its first
 * sheet-feeder call. */
struct DetectSettings {
    // Stays false in the entry the map creates for a new export and scanner, which tells
    // SettingsFor to read the keys.
    bool read = false;
    int lumStep = 0, lumVStep = 0, blackLumStep = 0, blackLumVStep = 0, chrStep = 0;
    int enableBGLumDiff = 0, bgLumDiff = 0;
    int userDefinedBGColor = 0, nonuniformBlackBG = 0, bgOnBottomOnly = 0;
    int extraTop = 0, extraBottom = 0, extraLeft = 0, extraRight = 0;
};

/* One copy per export (plain, band list) and scanner: a second scanner in
 * the same process reads its own section rather than taking the first's. */
std::mutex g_settingsLock;
std::map<std::pair<bool, std::string>, DetectSettings> g_settings;

// A read that does not return 0 leaves *value alone, so the default already stored there stands.
void Key(const char* id, const char* key, int* value) {
    int32_t v = 0;
    uint32_t size = sizeof v;
    if (ReadScannerSettings(kIniFileName, id, key, &v, &size, 'i') == 0) *value = v;
}

// Returns a copy made under the lock, so the caller can use the settings after the lock is gone.
// The lock also covers the reading, so two threads meeting the same scanner do not fill one entry
// twice.
DetectSettings SettingsFor(const NIDATA* ni, bool banded) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    const ScannerId id = ImvaScannerId(ni);
    DetectSettings& s = g_settings[{banded, id.text}];
    if (s.read) return s;
    Key(id.text, "BackgroundLumDiffStep", &s.lumStep);
    Key(id.text, "BackgroundLumVDiffStep", &s.lumVStep);
    Key(id.text, "BlackBackgroundLumDiffStep", &s.blackLumStep);
    Key(id.text, "BlackBackgroundLumVDiffStep", &s.blackLumVStep);
    Key(id.text, "BackgroundChrDiffStep", &s.chrStep);
    Key(id.text, "CDCEnableBGLumDiff", &s.enableBGLumDiff);
    /* A dark background of the first page sets the difference's default. */
    const uint8_t bg = ni->InImage.BackgroundColor;
    // A background of 20 gives 32, one of 40 gives 24 and one of 200 gives 0. The value is cached
    // with the entry, so later pages with another background keep it.
    s.bgLumDiff = bg < 32 ? 32 : bg < 64 ? 24 : 0;
    if (s.enableBGLumDiff) Key(id.text, "CDCBGLumDiff", &s.bgLumDiff);
    Key(id.text, "CDCUserDefinedBGColor", &s.userDefinedBGColor);
    Key(id.text, "CDCNonuniformBlackBG", &s.nonuniformBlackBG);
    Key(id.text, "CDCDetectBGOnBottomOnly", &s.bgOnBottomOnly);
    // The band export reads no margin keys, and its call leaves all four margins at 0.
    if (!banded) {
        Key(id.text, "ExtraAdjCrop_Top", &s.extraTop);
        Key(id.text, "ExtraAdjCrop_Bottom", &s.extraBottom);
        Key(id.text, "ExtraAdjCrop_Left", &s.extraLeft);
        Key(id.text, "ExtraAdjCrop_Right", &s.extraRight);
    }
    s.read = true;
    return s;
}

/* The extra margin plus the caller's crop adjustment carried to 300 dpi. */
/* The depth the measurement engine reads the lines with: whole bytes of 8
 * bits per pixel (1, 3 or 4 of them); 0 for a pixel it turns away, also a
 * gray page of several bytes a pixel. */
int32_t InfoEngineDepth(const NIDATA* ni) {
    // Bits are rounded up to whole bytes: 24 bits give 3 channels and a depth of 24, while 16 bits
    // give 2 channels and are turned away with 0.
    const int channels = (ni->InImage.BitsPerPixel + 7) / 8;
    if ((ni->InImage.ScanMode & 0x7F) == 2 && channels > 1) return 0;
    return channels == 1 || channels == 3 || channels == 4 ? 8 * channels : 0;
}

// With extra 5 and an adjustment of 20 pixels at 200 dpi the margin is 5 + 30 = 35. The extra is
// taken unscaled, so its key counts in 300 dpi pixels. A resolution of 0 drops the adjustment
// instead of dividing by it.
long Margin(int extra, long adj, uint16_t res) {
    if (res == 0) return extra;
    return extra + long(std::round(double(adj) * 300 / res));
}

/* The engine, held for the call. */
struct Busy {
    // Pairing the two calls in an object releases the engine on every way out of the function.
    Busy() { cdcRun(); }
    ~Busy() { cdcRelease(); }
};

}  // namespace

// Returns the message of the failed step or of the engine. Only a message of 0 fills the position
// record, with status 1; a positive message leaves the record untouched and resets nothing.
long DetectAngleSheet(bool banded, const uint8_t* pSrc, const MULTIBANDIMAGE* bands, long bandCount,
                      DETECTANGLEINFO** pDes, NIDATA* pNi, long* pStatus) {
    const Busy busy;
    const char* fn = banded ? "DeskewCropOnlyDetectAngle_MB" : "DeskewCropOnlyDetectAngle";
    const auto& in = pNi->InImage;
    const auto& out = pNi->OutImage;
    long status = 0, msg = 0;
    uint8_t** table = nullptr;
    const long bits = in.BitsPerPixel;
    const long packed = (long(in.Pixel) * bits + 7) / 8;
    // The packed length is the lower limit: 2550 pixels of 24 bits need 7650 bytes, so a
    // BytesPerLine of 0 becomes 7650 while 7680 is kept.
    const long step = std::max<long>(long(in.BytesPerLine), packed);
    const uint8_t* image = nullptr;
    bool reset = false;
    do {
        if (!banded) {
            // The probe has to come before pSrc is handed to the image dump or the engine.
            if ((msg = ImvaProbeInput(pSrc, pNi, 0, &status)) < 0) {
                reset = true;
                break;
            }
            char name[32];
            snprintf(name, sizeof name, "ImvaCDC_%04u_pSrc.tif", unsigned(in.CurPages % 10000));
            MDBG_IMG(1, pSrc, int32_t(in.x + in.Pixel), int32_t(in.y + in.Line), int32_t(in.BytesPerLine),
                     in.ScanMode & 0x7F, in.XRes, in.YRes, name);
            // With x = 10, y = 4, 24 bits and a step of 7680 the window starts 30720 + 30 bytes
            // into the page.
            image = pSrc + size_t(in.y) * size_t(step) + size_t((long(in.x) * bits + 7) / 8);
        } else {
            if ((msg = MemoryAllocationTest(nullptr, 0, 0, &status)) < 0) {
                reset = true;
                break;
            }
            if (in.x >= in.Pixel || in.y >= in.Line) {
                IMVA_LOG(kLog, kSrc, "%s Error!! Wrong offset value. pNi->InImage.x=%d, pNi->InImage.y=%d\n", fn,
                         in.x, in.y);
                status = -1007, msg = -4003, reset = true;
                break;
            }
            /* The bands are copied into one image here. */
            if ((msg = ImvaCheckRecord(kSrc, fn, pNi, &status, InfoEngineDepth(pNi))) < 0) break;
            // The conversion receives x and y itself, so the table is later passed on without any
            // shift. It reads the page's lines, which is why the band path checks its record
            // before this call and not further down.
            table = ConvertMULTIBANDToImage2D_Offset(int32_t(bandCount), bands, int32_t(bits), in.x, in.y, in.Pixel,
                                                     in.Line, uint32_t(step));
            if (!table) {
                IMVA_LOG(kLog, kSrc, "%s Error!!Convert MULTIBAND to Image2D failed!!\n", fn);
                status = -1018, msg = -4007, reset = true;
                break;
            }
        }
        if (!banded) {
            ImvaLogInput(kSrc, __LINE__, fn, pNi);
            IMVA_LOG(kLog, kSrc, "%s In: pNi->OutImage.AutoCrop=0x%X, pNi->OutImage.Rotate=%d\n", fn, out.AutoCrop,
                     out.Rotate);
            IMVA_LOG(kLog, kSrc, "%s In: pNi->OutImage.Merge2Side=0x%X, pNi->OutImage.EdgeCleanup=0x%X\n", fn,
                     out.Merge2Side, out.EdgeCleanup);
        }
        // A background of 30 or 245 is passed on as a known colour; for 128 both the enable flag
        // and the colour are 0.
        const bool knownBg = in.BackgroundColor < 64 || in.BackgroundColor >= 240;
        const DetectSettings set = SettingsFor(pNi, banded);
        long top = 0, bottom = 0, left = 0, right = 0;
        if (!banded) {
            top = Margin(set.extraTop, out.AdjCrop.Top, in.YRes);
            bottom = Margin(set.extraBottom, out.AdjCrop.Bottom, in.YRes);
            left = Margin(set.extraLeft, out.AdjCrop.Left, in.XRes);
            right = Margin(set.extraRight, out.AdjCrop.Right, in.XRes);
        }
        const uint8_t kind = in.ScanMode & 0x7F;
        if (kind != 2 && kind != 4 && kind != 8 && kind != 16) {
            if (kind == 1) status = -1006, msg = -4002;
            else status = -1008, msg = -4002;
            reset = true;
            break;
        }
        // A refused record breaks out with reset still false, so the engine's state is kept,
        // unlike after a failed probe or an unsupported kind.
        if (!banded && (msg = ImvaCheckRecord(kSrc, fn, pNi, &status, InfoEngineDepth(pNi))) < 0) break;
        // A fixed difference replaces the step settings, which are then passed as zeros for both
        // sides. When the difference is enabled but works out to 0, as on a bright background
        // without its key, the steps still apply.
        const bool fixedDiff = set.enableBGLumDiff && set.bgLumDiff >= 1;
        for (int side = 0; side < 2; ++side) {
            if (fixedDiff) cdcAdjustBgSettings(side, 0, 0, 0, 0, 0);
            else cdcAdjustBgSettings(side, set.lumStep, set.lumVStep, set.blackLumStep, set.blackLumVStep, set.chrStep);
        }
        CdcInfoParams p{};
        // The sense is inverted: AutoCrop bit 0x10 switches the carrier sheet flag off.
        p.lCarrierSheet = (out.AutoCrop & 0x10) ? 0 : 1;
        p.lEnableBGColor = knownBg ? 1 : 0;
        p.lBGColor = knownBg ? in.BackgroundColor : 0;
        p.lEnableBGLumDiff = set.enableBGLumDiff ? 1 : 0;
        p.lBGLumDiff = set.bgLumDiff;
        // The scanner's setting or the page's BackgroundType bit is enough to turn each of these
        // three flags on; neither can turn off what the other asks for.
        p.lUserDefinedBGColor = set.userDefinedBGColor || (in.BackgroundType & 0x01);
        p.lNonuniformBlackBG = set.nonuniformBlackBG || (in.BackgroundType & 0x02);
        p.lDoDetectBGOnBottomOnly = set.bgOnBottomOnly || (in.BackgroundType & 0x04);
        p.lDoDetectCutCorners = 0;
        p.lDoFillBadPixels = out.BadPixelRemoval & 0x01;
        p.lDepth = 8;
        p.nChannels = (bits + 7) / 8;
        p.lChannelSeq = ImvaChannelSequence(kind);
        p.lSrcWidth = in.Pixel;
        p.lSrcHeight = in.Line;
        p.lSrcBytesPerLine = step;
        p.lSrcResolutionX = in.XRes;
        p.lSrcResolutionY = in.YRes;
        CdcInfoResult r;
        msg = banded ? cdcCropDeskewInfo_2D(p, table, &r, &status) : cdcCropDeskewInfo(p, image, &r, &status);
        if (msg == 0) {
            status = 1;
            // The factor converts degrees to radians. Dividing by the cosine widens the margins
            // with the skew: 100 at 10 degrees becomes 102 after rounding.
            const double c = std::cos(r.angle * 0.01745329);
            const long t = long(top / c + 0.5), b = long(bottom / c + 0.5);
            const long l = long(left / c + 0.5), rt = long(right / c + 0.5);
            IMVA_LOG(kLog, kSrc, "%s Out: SkewedAngle=%f\n", fn, double(r.angle));
            // The origin moves out by the left and top margins, and the size grows by both margins
            // of its axis. The record adds the window's x and y to get page coordinates and stores
            // the angle in 1/128 degree with its sign turned: 1.5 degrees becomes -192.
            IMVA_LOG(kLog, kSrc, "%s Out: lOriginX=%d, lOriginY=%d\n", fn, int(r.originX - l), int(r.originY - t));
            IMVA_LOG(kLog, kSrc, "%s Out: lDstWidth=%d, lDstHeight=%d\n", fn, int(r.width + l + rt),
                     int(r.height + t + b));
            (*pDes)[0] = {0, r.width + l + rt, r.height + t + b, long(in.x) + r.originX - l,
                          long(in.y) + r.originY - t, -long(r.angle * 128)};
        } else if (msg < 0) {
            reset = true;
        }
    } while (false);
    if (reset) {
        IMVA_LOG(kLog, kSrc, "%s Reset.\n", fn);
        cdcResetCDC();
        m2sResetM2S();
    }
    // Reached on success and failure alike. The table exists only for a band list; a single image
    // stays the caller's.
    if (table) FreeMemoryInternal(table);
    if (pStatus) *pStatus = status;
    return msg;
}

}  // namespace imva
