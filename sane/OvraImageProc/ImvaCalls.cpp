/*
 * Turns each image operation into one call through a function pointer bound elsewhere. The usual
 * path is to zero the output half of the caller's record, write the settings the operation needs,
 * often copying the input scan mode as output mode, and pass everything to Call, which tests the
 * pointer, takes the lock and forwards the arguments. The input half of the record must therefore
 * be filled beforehand, since output mode, crop code, background and edge widths are derived from
 * it. The crop variants share SetCrop and then override single fields, so their order of
 * statements matters. Thresholding and JPEG cropping do not clear the output half, and the JPEG
 * decoder calls build a record of their own.
 */
#include "ImvaCalls.h"

#include <cstring>
#include <mutex>

#include "../Binding.h"

namespace ovrsane {

namespace {

// Held only while the library function runs, not while a record is being filled, so two threads
// must not share one NIDATA. It is not recursive: nothing that runs inside a library call may
// enter these wrappers again on the same thread.
std::mutex g_imvaMutex;

// Wipes settings and results of an earlier call, so a caller must read what it needs from OutImage
// before reusing the record. InImage is left alone.
void ClearOut(NIDATA* rec) { memset(&rec->OutImage, 0, sizeof(rec->OutImage)); }

// BW.BackgroundColor is not touched here; operations that need it set it themselves.
void SetBackgroundBytes(NIDATA* rec, uint8_t v) {
    rec->OutImage.Gray.BackgroundColor = v;
    rec->OutImage.Color.BackgroundColorR = v;
    rec->OutImage.Color.BackgroundColorG = v;
    rec->OutImage.Color.BackgroundColorB = v;
}

/* AutoCrop code of the crop calls by source: 0x21 flatbed, 0x41 duplex, 1 otherwise. */
uint8_t CropCode(const NIDATA* rec, bool multi) {
    // The multi request changes the code only for ScanType 0. ScanType 2 gives 0x41 and the
    // remaining types give 1 whether or not it is set.
    if (rec->InImage.ScanType == 0) return multi ? 0x81 : 0x21;
    if (rec->InImage.ScanType == 2) return 0x41;
    return 1;
}

/* Fields shared by the crop, merge and background-switch calls. */
void SetCrop(NIDATA* rec, uint8_t rotation, uint8_t aoMode, uint64_t adjCrop, int badPixel, bool multi) {
    // ScanMode, ScanType and BackgroundColor of the input half must be valid by now. The mode is
    // copied as it stands, including a 0x80 flag if one has been added.
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->OutImage.AutoCrop = CropCode(rec, multi);
    rec->OutImage.Rotate = rotation;
    rec->OutImage.AO.AOMode = aoMode;
    // This is only the default colour. A caller that wants another one has to set it after
    // SetCrop, or it is overwritten here.
    SetBackgroundBytes(rec, rec->InImage.BackgroundColor);
    AdjCrop a = UnpackAdjCrop(adjCrop);
    rec->OutImage.AdjCrop.Left = a.Left;
    rec->OutImage.AdjCrop.Top = a.Top;
    rec->OutImage.AdjCrop.Right = a.Right;
    rec->OutImage.AdjCrop.Bottom = a.Bottom;
    // Only adds the bit; with badPixel 0 the field keeps whatever it held before.
    if (badPixel) rec->OutImage.BadPixelRemoval |= 1;
}

// Returns the library's own result unchanged. The pointer is tested before the lock is taken, so
// an unbound export returns at once even while another thread is inside the library.
template <typename F, typename... A>
long Call(F fn, A... args) {
    if (!fn) return -4005;
    std::lock_guard<std::mutex> lock(g_imvaMutex);
    return fn(args...);
}

}  // namespace

// The step through uint16_t stops sign extension: a Left of -1 widened directly would set all the
// upper bits and swamp the other three fields. With Left -2, Top 3 and the rest 0 the result is
// 0x3FFFE.
uint64_t PackAdjCrop(const AdjCrop& a) {
    return (uint64_t)(uint16_t)a.Left | ((uint64_t)(uint16_t)a.Top << 16) | ((uint64_t)(uint16_t)a.Right << 32) |
           ((uint64_t)(uint16_t)a.Bottom << 48);
}

// Exact reverse of PackAdjCrop. The cast to int16_t brings the sign back, so 0xFFFE in the low
// bits becomes a Left of -2.
AdjCrop UnpackAdjCrop(uint64_t p) {
    AdjCrop a;
    a.Left = (int16_t)(uint16_t)(p & 0xFFFF);
    a.Top = (int16_t)(uint16_t)((p >> 16) & 0xFFFF);
    a.Right = (int16_t)(uint16_t)((p >> 32) & 0xFFFF);
    a.Bottom = (int16_t)(uint16_t)((p >> 48) & 0xFFFF);
    return a;
}

// Goes through the same lock, so it waits until a library call running on another thread has
// returned.
long Imva_TerminateLib() { return Call(g_TerminateLib); }

long Imva_FreeMemory(void* p) { return Call(g_FreeMemory, p); }

// The output half is not cleared here, so fields other than those set below reach the library as
// the caller left them.
long Imva_lThreshold(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t sensitivity, long* st) {
    rec->OutImage.OutMode = 1;
    rec->OutImage.BW.Mode = 1;
    // Row length of a 1-bit line, taken from the low 16 bits of the width in whole bytes: 2552
    // pixels give 319.
    rec->OutImage.BW.BytesPerLine = (uint16_t)((rec->InImage.Pixel & 0xFFFF) / 8);
    rec->OutImage.BW.DyThreshold = sensitivity;
    rec->OutImage.BW.ColorFilter = 0;
    rec->OutImage.BW.BWThreshold = 128;
    return Call(g_lThreshold, in, out, rec, (void*)nullptr, st);
}

long Imva_GrayQuality(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t mode, uint8_t threshold, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = 2;
    rec->OutImage.Gray.Mode = mode;
    rec->OutImage.Gray.BackgroundColor = 255;
    // A threshold of 0 is raised to 1, so the library is never given level 0 from here.
    rec->OutImage.Gray.BackgroundLevel = threshold ? threshold : 1;
    return Call(g_GrayQuality, in, out, rec, (void*)nullptr, st);
}

// Mode 0 judges by the caller's threshold with no reference size. Mode 1 passes imageSize as the
// reference, fixes the threshold at 50 and ignores the argument. Another mode leaves both at zero
// and still makes the call. No page is produced, hence the null output pointer.
long Imva_BlankPageDetection(const uint8_t* in, NIDATA* rec, int mode, uint8_t threshold, uint32_t imageSize,
                             long* st) {
    ClearOut(rec);
    if (mode == 0) {
        rec->OutImage.RefBlankSize = 0;
        rec->OutImage.BlankThreshold = threshold;
    } else if (mode == 1) {
        rec->OutImage.RefBlankSize = imageSize;
        rec->OutImage.BlankThreshold = 50;
    }
    return Call(g_BlankPageDetection, in, (uint8_t**)nullptr, rec, (void*)nullptr, st);
}

long Imva_PunchHoleRemoval(const uint8_t* in, uint8_t** out, NIDATA* rec, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->OutImage.HoleRemoval = 1;
    return Call(g_PunchHoleRemoval, in, out, rec, (void*)nullptr, st);
}

long Imva_AutoOrientation(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t aoMode, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->OutImage.AO.AOMode = aoMode;
    return Call(g_AutoOrientation, in, out, rec, (void*)nullptr, st);
}

long Imva_DeskewCrop(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t rotation, uint8_t aoMode,
                     uint64_t adjCrop, int badPixel, int multiCrop, int bgMode, long* st) {
    ClearOut(rec);
    // Call would make the same test; here it skips the setup, though the output half has already
    // been cleared.
    if (!g_DeskewCrop) return -4005;
    SetCrop(rec, rotation, aoMode, adjCrop, badPixel, multiCrop != 0);
    // Has to follow SetCrop, which has just put in the input background. Modes 0 and 2 replace it
    // with 255 and mode 1 with 0; other modes keep it.
    if (bgMode == 0 || bgMode == 2) {
        SetBackgroundBytes(rec, 255);
        rec->OutImage.BW.BackgroundColor = 255;
    } else if (bgMode == 1) {
        SetBackgroundBytes(rec, 0);
        rec->OutImage.BW.BackgroundColor = 0;
    }
    if (bgMode == 2) {
        rec->OutImage.EdgeCleanup |= 2;
        // A tenth of an inch on each side, computed per axis because the two resolutions may
        // differ: 300 dpi gives 30 pixels.
        rec->OutImage.Edge.Top = rec->OutImage.Edge.Bottom = (uint16_t)(rec->InImage.YRes * 0.1);
        rec->OutImage.Edge.Left = rec->OutImage.Edge.Right = (uint16_t)(rec->InImage.XRes * 0.1);
    }
    return Call(g_DeskewCrop, in, out, rec, (LDOCUMENTINFO*)nullptr, st);
}

long Imva_DoDespeckle(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t ratio, uint8_t dots, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->OutImage.Noise.isZeroBlack = 1;
    rec->OutImage.Noise.ratio = ratio;
    rec->OutImage.Noise.dotsNumber = dots;
    return Call(g_DoDespeckle, in, out, rec, (void*)nullptr, st);
}

long Imva_AdvColorDrop(const uint8_t* in, uint8_t** out, NIDATA* rec, int bpp, int mode, long* st) {
    ClearOut(rec);
    // Only modes 1 to 3 are passed on as a filter; others become 0. bpp is the depth wanted for
    // the output, and a value other than 8 or 1 leaves the cleared settings as they are.
    uint8_t filter = (mode >= 1 && mode <= 3) ? (uint8_t)mode : 0;
    if (bpp == 8) {
        rec->OutImage.OutMode = 2;
        rec->OutImage.Gray.Mode = 2;
        rec->OutImage.Gray.AdvDrop = 0x41;
        rec->OutImage.Gray.ColorFilter = filter;
        rec->OutImage.Gray.BackgroundColor = 255;
        rec->OutImage.Gray.BackgroundLevel = 247;
        rec->OutImage.Gray.DropThreshold = 10;
    } else if (bpp == 1) {
        rec->OutImage.OutMode = 1;
        rec->OutImage.BW.Mode = 0;
        rec->OutImage.BW.AdvDrop = 0x41;
        rec->OutImage.BW.ColorFilter = filter;
        rec->OutImage.BW.BackgroundColor = 255;
        rec->OutImage.BW.BWThreshold = 128;
        rec->OutImage.BW.DropThreshold = 10;
    }
    return Call(g_AdvColorDrop, in, out, rec, (void*)nullptr, st);
}

long Imva_AdvColorDrop2(const uint8_t* in, uint8_t** out, NIDATA* rec, int bpp, int mode, int advMode,
                        uint8_t dropThreshold, uint8_t r, uint8_t g, uint8_t b, long* st) {
    ClearOut(rec);
    // advMode 0 gives 0x41, 1 gives 0x81 and the rest 1. Unlike Imva_AdvColorDrop, the filter may
    // go up to 5 and the caller chooses the drop threshold.
    uint8_t adv = advMode == 0 ? 0x41 : advMode == 1 ? 0x81 : 1;
    uint8_t filter = (mode >= 1 && mode <= 5) ? (uint8_t)mode : 0;
    if (bpp == 8) {
        rec->OutImage.OutMode = 2;
        rec->OutImage.Gray.Mode = 0;
        rec->OutImage.Gray.AdvDrop = adv;
        rec->OutImage.Gray.ColorFilter = filter;
        rec->OutImage.Gray.DropThreshold = dropThreshold;
        rec->OutImage.Gray.BackgroundColor = 255;
        rec->OutImage.Gray.BackgroundLevel = 247;
    } else if (bpp == 1) {
        rec->OutImage.OutMode = 1;
        rec->OutImage.BW.Mode = 0;
        rec->OutImage.BW.AdvDrop = adv;
        rec->OutImage.BW.ColorFilter = filter;
        rec->OutImage.BW.BackgroundColor = 255;
        rec->OutImage.BW.BWThreshold = 128;
        rec->OutImage.BW.DropThreshold = dropThreshold;
        rec->OutImage.BW.BytesPerLine = (uint16_t)((rec->InImage.Pixel & 0xFFFF) / 8);
    }
    // r, g and b count only in mode 4; otherwise the library gets a null pointer. The array lives
    // on this stack frame, so the pointer is good only until the call returns.
    uint8_t color[6] = {r, g, b, 255, 255, 255};
    return Call(g_AdvColorDrop2, in, out, rec, mode == 4 ? (void*)color : nullptr, st);
}

long Imva_JpegCrop(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t quality, unsigned long inSize,
                   unsigned long* outSize, int jpegOut, int crop, uint8_t rotation, uint8_t aoMode, uint64_t adjCrop,
                   int badPixel, long* stripHeight, long* st) {
    // Must come before the 0x80 flag is added to ScanMode. For ScanMode 4 the input becomes 0x84,
    // while the output stays 4 for raw pixels or becomes 0x84 when jpegOut is set. The flag
    // remains in the caller's record after the return.
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->InImage.ScanMode |= 0x80;
    if (jpegOut) {
        rec->OutImage.OutMode = rec->InImage.ScanMode;
        rec->OutImage.Color.Compression = rec->OutImage.Gray.Compression = 2;
        rec->OutImage.Color.JPEGQuality = rec->OutImage.Gray.JPEGQuality = quality;
    }
    if (crop) {
        // SetCrop copies ScanMode, which now carries 0x80, into OutMode. Without saving and
        // restoring it, a request for raw output would turn into one for JPEG.
        uint16_t mode = rec->OutImage.OutMode;
        SetCrop(rec, rotation, aoMode, adjCrop, badPixel, false);
        rec->OutImage.OutMode = mode;
    }
    return Call(g_JpegCrop, in, out, rec, outSize, st, inSize, stripHeight);
}

long Imva_JpegEncoder(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t quality, unsigned long* outSize,
                      long* st) {
    ClearOut(rec);
    // The flag goes into the output mode only, so the caller's ScanMode stays as it was. Colour
    // and grey settings are both filled, which spares a test of the page type.
    rec->OutImage.OutMode = (uint16_t)(rec->InImage.ScanMode | 0x80);
    rec->OutImage.Color.Compression = rec->OutImage.Gray.Compression = 2;
    rec->OutImage.Color.JPEGQuality = rec->OutImage.Gray.JPEGQuality = quality;
    return Call(g_JpegEncoder, in, out, rec, outSize, st);
}

long Imva_JpegDecoder(const uint8_t* jpeg, unsigned long* jpegSize, uint8_t** out, JPEGRAWINFO info, long* st) {
    if (!g_JpegDecoder) return -4005;
    // A private record, zeroed so that unset fields are defined. Whatever the decoder writes into
    // it is lost on return; the caller sees only out, jpegSize, st and the result.
    NIDATA rec;
    memset(&rec, 0, sizeof(rec));
    // A 1-bit page is described as 8-bit grey, because JPEG does not store 1-bit samples. Other
    // depths leave mode and sample fields at zero.
    if (info.nBPP == 24) {
        rec.InImage.ScanMode = 4;
        rec.InImage.BitsPerPixel = 24;
        rec.InImage.SamplePerPixel = 3;
    } else if (info.nBPP == 8 || info.nBPP == 1) {
        rec.InImage.ScanMode = 2;
        rec.InImage.BitsPerPixel = 8;
        rec.InImage.SamplePerPixel = 1;
    }
    rec.InImage.Pixel = info.nWidth;
    rec.InImage.Line = info.nHeight;
    rec.InImage.BytesPerLine = info.nJPEGBytesPerLine;
    rec.InImage.XRes = rec.InImage.YRes = (uint16_t)info.nDPI;
    return Call(g_JpegDecoder, jpeg, out, &rec, jpegSize, st);
}

long Imva_JpegImageSize(const uint8_t* jpeg, unsigned long jpegSize, uint32_t* rowBytes, uint32_t* rows) {
    NIDATA rec;
    memset(&rec, 0, sizeof(rec));
    long st = 0;
    // jpegSize is this function's own copy, so a change by the decoder does not reach the caller.
    // If the export is not bound the record stays zeroed, and both sizes come back as 0 along with
    // -4005. The status value is dropped.
    const long r = Call(g_JpegDecoder, jpeg, (uint8_t**)nullptr, &rec, &jpegSize, &st);
    *rowBytes = rec.InImage.BytesPerLine;
    *rows = rec.InImage.Line;
    return r;
}

long Imva_BackgroundProcess(const uint8_t* in, uint8_t** out, NIDATA* rec, int type, uint8_t sensitivity,
                            int smoothMode, int fillMode, uint8_t gray, uint8_t r, uint8_t g, uint8_t b, long* st) {
    ClearOut(rec);
    // Type 0 gives the same -4005 as an unbound export, so the caller cannot tell the two apart.
    if (!g_BackgroundProcess || type == 0) return -4005;
    // Overwrites the caller's input background, and the change outlasts the call.
    rec->InImage.BackgroundColor = 255;
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->OutImage.Mask.BackgroundSensitivity = sensitivity;
    SetBackgroundBytes(rec, 255);
    if (type == 1) {
        rec->OutImage.BackgroundSmooth = smoothMode == 1 ? 0x31 : 0x30;
    } else if (type == 2) {
        // Fill mode 0 replaces the 255 background with the caller's grey and RGB values. Mode 1
        // switches to 0xF3 and keeps 255; other modes keep both 0xF1 and 255.
        rec->OutImage.BackgroundSmooth = 0xF1;
        if (fillMode == 0) {
            rec->OutImage.Gray.BackgroundColor = gray;
            rec->OutImage.Color.BackgroundColorR = r;
            rec->OutImage.Color.BackgroundColorG = g;
            rec->OutImage.Color.BackgroundColorB = b;
        } else if (fillMode == 1) {
            rec->OutImage.BackgroundSmooth = 0xF3;
        }
    }
    return Call(g_BackgroundProcess, in, out, rec, (void*)nullptr, st);
}

long Imva_SwitchBackground(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t color, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    SetBackgroundBytes(rec, color);
    return Call(g_SwitchBackground, in, out, rec, (LDOCUMENTINFO*)nullptr, st);
}

long Imva_SwitchBGAndDeskewCrop(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t color, uint8_t rotation,
                                uint8_t aoMode, uint64_t adjCrop, int badPixel, long* st) {
    ClearOut(rec);
    SetCrop(rec, rotation, aoMode, adjCrop, badPixel, false);
    // Must stay after SetCrop, which sets the input background. The export is the same one
    // Imva_SwitchBackground uses; the crop fields make the difference.
    SetBackgroundBytes(rec, color);
    return Call(g_SwitchBackground, in, out, rec, (LDOCUMENTINFO*)nullptr, st);
}

long Imva_AutoColorDetection(const uint8_t* in, uint8_t** out, NIDATA* rec, unsigned sensitivity, int mode,
                             long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = mode == 1 ? 0xC000 : 0x8000;
    // Keeps the threshold within 1 to 99: 0 becomes 1 and 150 becomes 99.
    unsigned s = sensitivity > 99 ? 99 : sensitivity;
    rec->OutImage.ACThreshold = (uint8_t)(s == 0 ? 1 : s);
    return Call(g_AutoColorDetection, in, out, rec, (void*)nullptr, st);
}

long Imva_EdgeCleanup(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t r, uint8_t g, uint8_t b,
                      uint16_t width, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->OutImage.EdgeCleanup = 1;
    rec->OutImage.Color.BackgroundColorR = r;
    rec->OutImage.Color.BackgroundColorG = g;
    rec->OutImage.Color.BackgroundColorB = b;
    // Grey and 1-bit pages take their fill value from r, so g and b matter only for colour.
    rec->OutImage.Gray.BackgroundColor = rec->OutImage.BW.BackgroundColor = r;
    rec->OutImage.Edge.Left = rec->OutImage.Edge.Top = rec->OutImage.Edge.Right = rec->OutImage.Edge.Bottom = width;
    return Call(g_EdgeCleanup, in, out, rec, (void*)nullptr, st);
}

long Imva_BookScanCorrection(const uint8_t* in, uint8_t** out, NIDATA* rec, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    return Call(g_BookScanCorrection, in, out, rec, (void*)nullptr, st);
}

long Imva_FormLineRemoval(const uint8_t* in, uint8_t** out, NIDATA* rec, uint8_t kind, int16_t length, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    rec->OutImage.FormLineRemoval.byteLineTypeBeRemoved = kind;
    // Handed on as given, with no scaling by the resolution in the record.
    rec->OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi = length;
    return Call(g_FormLinesRemoval, in, out, rec, (void*)nullptr, st);
}

long Imva_PatchCode(const uint8_t* in, NIDATA* rec, long* st) {
    ClearOut(rec);
    // No output buffer is passed, so a result can come back only through rec, st and the return
    // value.
    return Call(g_PatchCode, in, (uint8_t**)nullptr, rec, (long*)nullptr, st);
}

long Imva_Merge2Side(const uint8_t* front, const uint8_t* rear, uint8_t** out, NIDATA* rec, int mergeMode,
                     uint8_t rotation, uint8_t aoMode, uint64_t adjCrop, int badPixel, long* st) {
    ClearOut(rec);
    SetCrop(rec, rotation, aoMode, adjCrop, badPixel, false);
    static const uint8_t kBits[4] = {0x01, 0xC1, 0x07, 0x81};
    // A merge mode outside 0 to 3 falls back to 0x01, the same as mode 0. The range test also
    // protects the table index.
    rec->OutImage.Merge2Side = (mergeMode >= 0 && mergeMode < 4) ? kBits[mergeMode] : 0x01;
    // The rear page takes the argument slot where many other operations pass null. A single record
    // describes both sides.
    return Call(g_Merge2Side, front, out, rec, rear, st);
}

long Imva_GetMultipleImage(uint8_t** out, NIDATA* rec, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    // There is no input page, but ScanMode must still be set because the output mode is copied
    // from it.
    return Call(g_GetMultipleImage, (const uint8_t*)nullptr, out, rec, (LDOCUMENTINFO*)nullptr, st);
}

long Imva_ColorRegistration(const uint8_t* in, uint8_t** out, NIDATA* rec, long* st) {
    ClearOut(rec);
    rec->OutImage.OutMode = rec->InImage.ScanMode;
    return Call(g_ColorRegistration, in, out, rec, (void*)nullptr, st);
}

}  // namespace ovrsane
