/* The second half of the page pipeline: one output format of the processed
 * page, gamma, mirror and inversion, the split set-up and the published
 * parameters. */
#include <chrono>
#include <cstdlib>

#include "Binding.h"
#include "Internal.h"
#include "OvraImageProc/ImageOps.h"
#include "OvraImageProc/ImvaCalls.h"
#include "PageImage.h"
#include "TablePass.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

// Maps methods 2 to 6 onto entries 0 to 4 of the scanner's pattern list, so a method outside that
// range must not reach it. The new interface stores the pattern number directly. The older one
// stores it one higher, with 0 also meaning pattern 0: a stored 3 yields 3 with the former and 2
// with the latter.
uint8_t HalftonePattern(const Orvane_Scanner* s, int method) {
    const int i = method - 2;
    if (g_bNewOvraApi) return s->newAbility.HalftoneIndex[i];
    const uint8_t v = s->ability_ex.HalftoneIndex[i];
    return v ? (uint8_t)(v - 1) : 0;
}

/* Brightness of the binarisation as a table over the page's bytes. */
void AdjustSrcData(Orvane_Scanner* s, PageImage* page) {
    unsigned char t[256];
    // A brightness setting of 100 becomes 127 here, and 0 stays 0.
    BuildGammaTable(t, s->adv_setting.BW.Brightness * 127 / 100, 0, 100);
    bool identity = true;
    for (int i = 0; i < 256; ++i) identity = identity && t[i] == i;
    // A table that maps each value to itself would change nothing, so the pass over the whole page
    // is saved.
    if (identity) return;
    const size_t n = (size_t)page->Size();
    uint8_t* p = page->Data();
    for (size_t i = 0; i < n; ++i) p[i] = t[p[i]];
}

/* Runs a library step that returns a new image; GOOD also when the step is not
 * available, `stop` when the remaining conversion steps are to be skipped. */
template <typename F>
SANE_Status LibraryStep(Orvane_Scanner* s, PageImage* page, bool* stop, const char* what, F call) {
    // The library gets its description of the page from the current info, so each step sees the
    // depth and size that the step before it left.
    NIDATA ni;
    InitialNiData(s, &ni, page->info);
    uint8_t* out = nullptr;
    long detail = 0;
    long r = call(page->Data(), &out, &ni, &detail);
    if (r != 0) {
        /* A buffer the library gave before it failed goes back to it. */
        if (out && out != page->Data()) Imva_FreeMemory(out);
        *stop = true;
        // The status can be GOOD although the call failed. That is why the failure is also
        // reported through `stop`, and why callers hand both to LeftOut.
        return GetSaneStatus(ERR_TYPE_IMVARA, &detail, what);
    }
    // A step either returns a new buffer, which replaces the page, or leaves `out` null, in which
    // case just the page's description is refreshed from `ni`.
    if (out) return TakeLibraryResult(out, ni, page);
    UpdateImageInfo(ni, &page->info);
    return SANE_STATUS_GOOD;
}

/* A library step that failed without an error of its own (or is not in the
 * library) is left out; the conversion goes on without it. */
bool LeftOut(SANE_Status st, bool failed, const char* step) {
    // A failure with a real error status gives false, and the caller then returns that status
    // instead of going on.
    if (!failed || st != SANE_STATUS_GOOD) return false;
    DBG(2, "%s not done by the image library: the page goes on without it\n", step);
    return true;
}

/* The fixed-threshold, halftone and diffusion binarisations of the backend's
 * own, after the brightness of the binarisation; a colour page is made grey
 * first. */
void BinariseWithoutLibrary(Orvane_Scanner* s, PageImage* page, int method) {
    auto& bw = s->adv_setting.BW;
    Image_Info* info = &page->info;
    // Brightness has to come before the threshold, because afterwards a pixel is a single bit with
    // no level left to shift. On a colour page the same table is applied to all three channels.
    AdjustSrcData(s, page);
    if (info->BitsPerPixel == 24) ColorToGray(page->Data(), info);
    // Methods 0 to 7 all end in a 1-bit page. Number 16 lies above DoHalftone's pattern range and
    // selects its error diffusion. Another method leaves the page grey, which the caller catches.
    if (method == 0) GrayToBW(page->Data(), info, 128);
    else if (method == 1) GrayToBW(page->Data(), info, bw.Threshold);
    else if (method >= 2 && method <= 6) DoHalftone(page->Data(), info, HalftonePattern(s, method));
    else if (method == 7) DoHalftone(page->Data(), info, 16);
}

// Brings the page to the depth of `format`: 1 is black-and-white, 2 is grey, and other values
// leave the depth alone. `invert` is set just for a page binarised here, so one that arrives with
// 1 bit is not flipped. Edge cleanup follows for every format.
SANE_Status ConvertImageFormat(Orvane_Scanner* s, PageImage* page, int format, bool* invert) {
    auto& a = s->adv_setting;
    Image_Info* info = &page->info;
    bool stop = false;
    SANE_Status st = SANE_STATUS_GOOD;
    /* Whatever a library step does or fails to do, the page that goes out
     * has the depth of its format: a step that is missing or fails is left
     * out and the page converted plainly. */
    if (format == 1 && info->BitsPerPixel != 1) {
        auto& bw = a.BW;
        if (bw.AdvanceDrop) {
            if (g_AdvColorDrop2) {
                st = LibraryStep(s, page, &stop, "Imva_AdvColorDrop2",
                                 [&](const uint8_t* in, uint8_t** out, NIDATA* ni, long* d) {
                    return Imva_AdvColorDrop2(in, out, ni, 1, bw.ColorDropOut, bw.AdvanceDropMode, bw.FilterThreshold,
                                              bw.RedDropValue, bw.GreenDropValue, bw.BlueDropValue, d);
                });
                DBG(3, "Imva_AdvColorDrop2 = %s\n", get_error_string(st)); /* only logged */
                // The outcome is judged by the page's depth, not by the status: if it is still not
                // 1 bit, the plain path below takes over.
                st = SANE_STATUS_GOOD;
                stop = false;
            }
            if (info->BitsPerPixel != 1)
                DBG(2, "advanced colour dropout not done by the image library: the page is binarised plainly\n");
        }
        if (info->BitsPerPixel != 1) {
            // For dropout values 1 to 3 this already leaves an 8-bit page, so the later grey
            // conversion is skipped. With other values the page stays in colour and is mixed to
            // grey in BinariseWithoutLibrary.
            if (bw.ColorDropOut != 0 && info->BitsPerPixel == 24) DropColorToGray(page->Data(), info, bw.ColorDropOut);
            const int method = bw.Binarization;
            if (method == 0 && g_lThreshold) {
                // The replacement value is written back into the settings, so it also holds for
                // later pages.
                if (bw.Sensitivity < 1 || bw.Sensitivity > 30) bw.Sensitivity = 20;
                st = LibraryStep(s, page, &stop, "Imva_lThreshold",
                                 [&](const uint8_t* in, uint8_t** out, NIDATA* ni, long* d) {
                    return Imva_lThreshold(in, out, ni, bw.Sensitivity, d);
                });
                if (stop && !LeftOut(st, stop, "dynamic threshold")) return st;
                stop = false;
            } else if (method == 0) {
                DBG(2, "dynamic threshold not in the image library\n");
            }
            /* Without the library's dynamic threshold the page is binarised at the fixed middle. */
            if (info->BitsPerPixel != 1) BinariseWithoutLibrary(s, page, method);
            // Reached when the method is outside 0 to 7. Line removal and despeckling below then
            // still get a 1-bit page.
            if (info->BitsPerPixel != 1) {
                DBG(2, "binarisation %d leaves no black-and-white page: fixed threshold 128\n", method);
                if (info->BitsPerPixel == 24) ColorToGray(page->Data(), info);
                GrayToBW(page->Data(), info, 128);
            }
        }
        if (a.FormLineRemoval != 0) {
            // Mode 1 passes length 0. Otherwise the option is converted from millimetres to dots
            // at a fixed 300 dpi, whatever the page's resolution: 10 gives 118.
            int16_t len = a.FormLineRemoval == 1 ? 0
                                                 : (int16_t)(s->val[OPT_FORM_LINE_REMOVAL_LINE_LENGTH].w * 300 / 25.4);
            st = LibraryStep(s, page, &stop, "Imva_FormLineRemoval",
                             [&](const uint8_t* in, uint8_t** out, NIDATA* ni, long* d) {
                return Imva_FormLineRemoval(in, out, ni, a.FormLineRemoval, len, d);
            });
            if (stop && !LeftOut(st, stop, "form-line removal")) return st;
            stop = false;
        }
        if (s->val[OPT_DESPECKLE].w) {
            st = LibraryStep(s, page, &stop, "Imva_DoDespeckle",
                             [&](const uint8_t* in, uint8_t** out, NIDATA* ni, long* d) {
                return Imva_DoDespeckle(in, out, ni, (uint8_t)s->val[OPT_DESPECKLE_RATIO].w,
                                        (uint8_t)s->val[OPT_DESPECKLE_DOTSNUMBER].w, d);
            });
            if (stop && !LeftOut(st, stop, "despeckle")) return st;
            stop = false;
        }
        // After thresholding, a set bit means bright, while SANE's 1-bit frames use a set bit for
        // black. The caller does the flip after edge cleanup, so the fill colour is flipped along
        // with the page.
        st = SANE_STATUS_GOOD;
        *invert = true;
    } else if (format == 2 && info->BitsPerPixel != 1) {
        auto& g = a.Gray;
        if (g.AdvanceDrop) {
            if (g_AdvColorDrop2) {
                st = LibraryStep(s, page, &stop, "Imva_AdvColorDrop2",
                                 [&](const uint8_t* in, uint8_t** out, NIDATA* ni, long* d) {
                    return Imva_AdvColorDrop2(in, out, ni, 8, g.ColorDropOut, g.AdvanceDropMode, g.FilterThreshold,
                                              g.RedDropValue, g.GreenDropValue, g.BlueDropValue, d);
                });
                DBG(3, "Imva_AdvColorDrop2 = %s\n", get_error_string(st)); /* only logged */
                st = SANE_STATUS_GOOD;
                stop = false;
            }
            if (info->BitsPerPixel == 24)
                DBG(2, "advanced colour dropout not done by the image library: the page is made grey plainly\n");
        }
        // Grey quality is skipped when the advanced dropout has already delivered a page that is
        // not colour. It runs if that dropout is off or left the page in colour.
        if (info->BitsPerPixel == 24 || !g.AdvanceDrop) {
            if (g.ColorDropOut != 0 && info->BitsPerPixel == 24) DropColorToGray(page->Data(), info, g.ColorDropOut);
            st = LibraryStep(s, page, &stop, "Imva_GrayQuality",
                             [&](const uint8_t* in, uint8_t** out, NIDATA* ni, long* d) {
                return Imva_GrayQuality(in, out, ni, g.GrayQuality, g.Threshold, d);
            });
            if (stop && !LeftOut(st, stop, "grey quality")) return st;
            st = SANE_STATUS_GOOD;
        }
        /* Without the library's grey processing a colour page still becomes grey. */
        if (info->BitsPerPixel == 24) ColorToGray(page->Data(), info);
    }
    if (a.EdgeCleanup) {
        const uint8_t fill = a.EdgeFillColor;
        // Millimetres to pixels at the page's own resolution, fraction dropped: 3 mm at 300 dpi is
        // 35 pixels.
        const uint16_t range = (uint16_t)(int)(info->Resolution * a.EdgeFillRange / 25.4);
        if (!a.EdgeExtend) {
            NIDATA ni;
            InitialNiData(s, &ni, *info);
            long d = 0;
            uint8_t* inPlace = page->Data(); /* the cleaned page is written over it */
            DBG(3, "EdgeCleanup = %ld\n", Imva_EdgeCleanup(page->Data(), &inPlace, &ni, fill, fill, fill, range, &d));
        } else {
            uint8_t* out = nullptr;
            // EdgeExtend writes the new geometry into a copy, so if it fails the page keeps its
            // old size and goes on without the border.
            Image_Info grown = *info;
            if (EdgeExtend(page->Data(), &out, &grown, fill, fill, fill, range) == 0 && out) {
                const uint64_t size = (uint64_t)grown.Height * grown.BytesPerLine;
                // The product is taken in 64 bits so that it cannot wrap before this test. The
                // buffer belongs to no page yet and has to be freed here.
                if (size > 0x7FFFFFFF) {
                    free(out);
                    return SANE_STATUS_NO_MEM;
                }
                *page = PageImage(out, (size_t)size, PageImage::Owner::Heap, grown);
            }
        }
    }
    return SANE_STATUS_GOOD;
}

}  // namespace

// Produces one output format per call and clears its bit in bRemainOutputMode, so that repeated
// calls work through the formats still wanted.
SANE_Status ConvertAndPublish(Orvane_Scanner* s, PageImage* page) {
    Image_Info* info = &page->info;
    const unsigned char remain = s->bRemainOutputMode;
    // The highest pending bit wins. With 5 set, this call makes format 4 and leaves 1 for the
    // next.
    const int format = (remain & 4) ? 4 : (remain & 2) ? 2 : (remain & 1) ? 1 : 0;
    bool invert = false;
    SANE_Status st = ConvertImageFormat(s, page, format, &invert);
    if (invert) InvertImage(page->Data(), (uint32_t)page->Size());
    DBG(3, "<=ConvertImageFormat(), status = %s\n", get_error_string(st));
    if (st != SANE_STATUS_GOOD) return st;
    // Taken after the conversion, since depth, row length and height may all have changed.
    const size_t size = (size_t)info->Height * info->BytesPerLine;
    // Table 0 serves grey pages and tables 1 to 3 the three colour channels. A 1-bit page has no
    // levels to map and passes unchanged.
    if (g_bSetGamma10) {
        const auto t0 = std::chrono::steady_clock::now();
        if (info->BitsPerPixel == 24) {
            DBG(3, "Apply RGB Gamma table\n");
            ApplyTables3(page->Data(), size, s->GammaTable_bak[1], s->GammaTable_bak[2], s->GammaTable_bak[3]);
        } else if (info->BitsPerPixel == 8) {
            DBG(3, "Apply Gamma table\n");
            ApplyTable(page->Data(), size, s->GammaTable_bak[0]);
        }
        DBG(3, "apply gamma table used time:%fms\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Mirroring must come before the split below, so that the halves are cut from the page as it
    // will be seen.
    if (s->val[OPT_MIRROR].w) MirrorImage(page->Data(), info);
    if (s->val[OPT_INVERT].w) InvertImage(page->Data(), (uint32_t)size);
    if (s->bIsSplitImage_FirstPart && (s->adv_setting.SplitImage == 1 || s->adv_setting.SplitImage == 2)) {
        Image_Info half = *info;
        // A left half still lies in full-width rows, so the original row length is kept to step
        // from one row to the next.
        s->dwOriginBytesPerLine = info->BytesPerLine;
        if (s->adv_setting.SplitImage == 1) {
            // An odd line is dropped from the half: 2201 lines give 1100.
            half.Height = info->Height / 2;
        } else if (info->BitsPerPixel == 24) {
            half.Width = info->Width / 2;
            half.BytesPerLine = half.Width * 3;
        } else if (info->BitsPerPixel == 8) {
            half.Width = half.BytesPerLine = info->Width / 2;
        } else if (info->BitsPerPixel == 1) {
            // The half is cut to whole bytes: a width of 1000 gives 62 bytes and 496 pixels.
            half.Width = info->Width / 16 * 8;
            half.BytesPerLine = info->Width / 16;
        } else {
            // Zero sizes make the check further down return INVAL.
            half.Width = half.BytesPerLine = 0;
        }
        s->splitImageInfo = half;
        // This points into the page's buffer without copying it, so the page must keep that buffer
        // for as long as the split is being read.
        s->pSplitImageHead = page->Data();
        s->dwRemainBytesInALine = 0;
        *info = half;
    }
    // When the page was split, `info` already describes the half, so this counts the bytes of that
    // part alone.
    s->window_remain_size = info->Height * info->BytesPerLine;
    // The depth actually reached is ticked off too: if format 4 was asked for and the page is
    // grey, both bits 4 and 2 are cleared.
    if (info->BitsPerPixel == 1) s->bRemainOutputMode &= ~1;
    else if (info->BitsPerPixel == 8) s->bRemainOutputMode &= ~2;
    else if (info->BitsPerPixel == 24) s->bRemainOutputMode &= ~4;
    /* The format asked for is done even when a step left another depth, so no page is handed out forever. */
    if (format == 4) s->bRemainOutputMode &= ~4;
    else if (format == 2) s->bRemainOutputMode &= ~2;
    else if (format == 1) s->bRemainOutputMode &= ~1;
    else s->bRemainOutputMode = 0;
    // Tested after the bits are cleared, so a format that fails here is not tried again on the
    // next call.
    if (info->Width == 0 || info->Height == 0 || info->BytesPerLine == 0) {
        DBG(1, "Error : Width == 0 || Height == 0 || BytesPerLine == 0\n");
        return SANE_STATUS_INVAL;
    }
    // SANE counts depth per sample, so a 24-bit page is an RGB frame of depth 8. The three
    // channels are interleaved, which makes it the last frame as well.
    SANE_Parameters& p = s->params_after_ip;
    if (info->BitsPerPixel == 8) { p.format = SANE_FRAME_GRAY; p.depth = 8; }
    else if (info->BitsPerPixel == 24) { p.format = SANE_FRAME_RGB; p.depth = 8; }
    else if (info->BitsPerPixel == 1) { p.format = SANE_FRAME_GRAY; p.depth = 1; }
    p.pixels_per_line = (SANE_Int)info->Width;
    p.lines = (SANE_Int)info->Height;
    p.bytes_per_line = (SANE_Int)info->BytesPerLine;
    p.last_frame = SANE_TRUE;
    DBG(3, s->bFrontScan ? "output Front Scan\n" : "output Rear Scan\n");
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
