/* The colour dropout and keep exports: checks of the record, the choice of
 * the engine by the output group's AdvDrop and ColorFilter, the custom
 * colour list, and the Group 4 step of compressed black-and-white output. */
#include <cstring>

#include "BP/BPG4.h"
#include "color/AutoDropout.h"
#include "color/Color.h"
#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "Imvara.h"

namespace {

// Each export here is a thin wrapper that passes its arguments and an Export value to Run, which
// does the work. Run checks the arguments, lets Choose pick an engine for the three
// AdvColorDrop2/3 exports, may allocate the output, calls the engine and, for black-and-white
// output, may pass the result on to the Group 4 writer. Two codes travel together: the return
// value gives the class of failure and *pStatus the detail. Run also writes to the caller's
// record, so the order of checks, record changes, allocation and engine call matters.
constexpr const char* kSrc = "Interface.c";

// The format has to begin with the three conversions "[%s:%d] %s", because the macro supplies
// source name, line and export name ahead of the caller's own arguments.
#define DROP_LOG(name, fmt, ...) ::imva::MDBG(1, "", "", fmt, kSrc, __LINE__, name, ##__VA_ARGS__)

// The numeric values index the dump-name and label tables in Run (Drop is 0, Keep is 4), so a new
// or moved entry means changing each of those tables and NameOf as well.
enum class Export { Drop, Drop2, Drop2IR, Drop3, Keep };
// Fast and Quality share one engine call and differ there in a single argument. Refused is not an
// engine: Run turns it into -4002 with status -1014.
enum class Engine { Plain, Custom, Fast, Quality, Refused };

const char* NameOf(Export e) {
    switch (e) {
        case Export::Drop: return "AdvColorDrop";
        case Export::Drop2: return "AdvColorDrop2";
        case Export::Drop2IR: return "AdvColorDrop2_IR";
        case Export::Drop3: return "AdvColorDrop3";
        // Keep is reached through the default branch, so a new Export without its own case would
        // be logged as AdvColorKeep.
        default: return "AdvColorKeep";
    }
}

// The resolution comes from the input group for output images too; the size, row length and kind
// are the caller's to match to the image.
void Dump(const uint8_t* image, const NIDATA* ni, uint32_t w, uint32_t h, uint32_t bpl, int kind, const char* name) {
    ::imva::MDBG_IMG(0, image, int32_t(w), int32_t(h), int32_t(bpl), kind, ni->InImage.XRes, ni->InImage.YRes, name);
}

/* Bytes of the output image the engines write for the record's OutMode. */
uint64_t OutputBytes(const NIDATA& ni) {
    const auto& in = ni.InImage;
    // Gray output takes one byte per pixel. The product is formed in 64 bits so that Run can
    // compare it with the allocator's 32-bit limit instead of seeing a wrapped value.
    if (ni.OutImage.OutMode & 2) return uint64_t(in.Pixel) * in.Line;
    /* Without a row size the threshold engine takes the whole bytes of the width. */
    const uint64_t bpl = ni.OutImage.BW.BytesPerLine ? ni.OutImage.BW.BytesPerLine : uint64_t(in.Pixel) / 8;
    // With 1001 pixels, 500 lines and no row size given, a row is 1001 / 8 = 125 bytes and the
    // image 62500 bytes.
    return bpl * in.Line;
}

/* Rows of exactly Pixel pixels of the scan mode's size. */
bool PackedPage(const NIDATA& ni) {
    const auto& in = ni.InImage;
    const uint8_t mode = in.ScanMode & 0x7F;
    // A scan mode other than 4, 8 or 16 yields 0 bytes per pixel, which makes the test below fail.
    const uint32_t bytes = mode == 4 ? 3 : mode == 8 || mode == 16 ? 4 : 0;
    // A mode 4 page of 1001 pixels must have rows of exactly 3003 bytes; rows padded to 3004 do
    // not count as packed.
    return bytes && in.BitsPerPixel == 8 * bytes && uint64_t(in.BytesPerLine) == uint64_t(in.Pixel) * bytes;
}

/* The engine row of the decision table for the output group's A and F;
 * *logged tells whether the row logs the decision line (every row but the
 * plain engine's and the refusal of A = 0). */
Engine Choose(Export e, const NIDATA& ni, bool* logged) {
    *logged = true;
    const uint16_t mode = ni.OutImage.OutMode;
    // Modes other than 1 and 2 have no A and F to look at, so they are refused first, with the
    // decision line still logged.
    if (mode != 1 && mode != 2) return Engine::Refused;
    // A and F come from the group that matches the output mode; the values in the other group have
    // no influence.
    const uint8_t A = mode == 1 ? ni.OutImage.BW.AdvDrop : ni.OutImage.Gray.AdvDrop;
    const uint8_t F = mode == 1 ? ni.OutImage.BW.ColorFilter : ni.OutImage.Gray.ColorFilter;
    *logged = false;
    if (A == 1 && F != 4) return Engine::Plain;
    // The infrared export keeps the plain engine for A = 1 and F = 4, where the other two take the
    // custom engine. The comma expression sets *logged on the custom path only.
    if (A == 1 && F == 4) return e == Export::Drop2IR ? Engine::Plain : (*logged = true, Engine::Custom);
    // This has to stand before the test of A = 0: a record with both A and F zero gets the plain
    // engine, while A = 0 with any other F is refused.
    if (F == 0) return Engine::Plain;
    if (A == 0) return Engine::Refused;
    *logged = true;
    if (F == 4) return Engine::Custom;
    // Bits 0x01 and 0x40 select Fast whatever bit 0x80 says, so A = 0xC1 is Fast and A = 0x81
    // falls through to Quality. A = 0x03 with F = 2 matches neither test and is refused.
    if ((A & 0x41) == 0x41) return Engine::Fast;
    if ((A & 0xC1) == 0x81) return Engine::Quality;
    return Engine::Refused;
}

// Writes through pStatus without a test, so it may be called only after Run has checked that
// pointer. It hands back the given result so that a caller can log, set the status and return in
// one statement.
long Refuse(const char* name, long* pStatus, long status, long result, const char* what) {
    DROP_LOG(name, "[%s:%d] %s out(Fail-%s) \n", what);
    *pStatus = status;
    return result;
}

/* The custom record of AdvColorDrop2: the list's first five triplets before
 * the end mark (255, 255, 255) with tolerance 50 and background level 255;
 * only the first takes part. */
long CustomFromTriplets(const char* name, const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, const uint8_t* list,
                        long* pStatus) {
    if (!list) {
        DROP_LOG(name, "[%s:%d] %s Error!! The custom colour list is missing.\n");
        *pStatus = -1013;
        return -4003;
    }
    // Both blocks start zeroed, so entries behind the end mark stay all zero. The record points
    // into the entries, which is why both have to live until the engine call has returned.
    auto* entries = static_cast<CustomDropColor*>(imva::AllocateMemory(nullptr, 5 * sizeof(CustomDropColor), imva::kAllocZero));
    auto* record = static_cast<CustomColorStructure*>(
        imva::AllocateMemory(nullptr, sizeof(CustomColorStructure), imva::kAllocZero));
    long result;
    if (!entries || !record) {
        *pStatus = -1012;
        result = -4001;
    } else {
        record->DropColor = entries;
        bool ended = false;
        for (int i = 0; i < 5; ++i) {
            DROP_LOG(name, "[%s:%d] %s in %d: \n", i);
            const uint8_t* t = list + 3 * i;
            // Once the mark is found the short-circuit stops reading the list, so a list may end
            // right at its mark; a list without one must hold 15 bytes. For (255, 0, 0) followed
            // by the mark, entry 0 becomes red and the other four stay zero.
            ended = ended || (t[0] == 255 && t[1] == 255 && t[2] == 255);
            if (ended) continue;
            entries[i].Drop_R = t[0], entries[i].Drop_G = t[1], entries[i].Drop_B = t[2];
            entries[i].Tolerance = 50, entries[i].BackgroundLevel = 255;
            ::imva::MDBG(1, "", "", "[%s:%d]  Input Color=(%d, %d, %d)\n", kSrc, __LINE__, t[0], t[1], t[2]);
        }
        record->DropNum = 1;
        result = imva::DoAdvColorDrop_CustomMode(pSrc, pDes, record, pNi, pStatus);
    }
    // Every path past the list check comes through here, so the blocks are released after success,
    // engine failure and a failed allocation alike.
    imva::FreeMemoryBlock(record);
    imva::FreeMemoryBlock(entries);
    return result;
}

long Run(Export e, const uint8_t* pSrc, const uint8_t* pIR, uint8_t** pDes, NIDATA* pNi, void* extra,
         long* pStatus) {
    const char* name = NameOf(e);
    DROP_LOG(name, "[%s:%d] %s in: \n");
    // A missing pStatus leaves nowhere to put the detail, so it is tested on its own before -1007
    // is written; the return value is the same for all three pointers.
    if (!pStatus || !pNi || !pDes) {
        if (pStatus) *pStatus = -1007;
        return -4003;
    }
    const auto& in = pNi->InImage;
    static const char* const inNames[] = {"AdvColorDrop_in.tif", "AdvColorDrop2_in.tif", "AdvColorDrop2_IR_in.tif",
                                          "AdvColorDrop3_in.tif", "AdvColorKeep_in.tif"};
    static const char* const outNames[] = {"AdvColorDrop_out.tif", "AdvColorDrop2_out.tif",
                                           "AdvColorDrop2_IR_out.tif", "AdvColorDrop3_out.tif",
                                           "AdvColorKeep_out.tif"};
    const int index = int(e);
    if (pSrc) Dump(pSrc, pNi, in.Pixel, in.Line, in.BytesPerLine, in.ScanMode & 0x7F, inNames[index]);
    if (!pSrc) return Refuse(name, pStatus, -1018, -4007, "ERR_ILLEGALINPUTBUFFER");
    // The whole byte is compared, so a mode with bit 0x80 set gets past this line whatever its low
    // bits are; the depth test below is what turns 8-bit pages away.
    if (in.ScanMode < 4) return Refuse(name, pStatus, -1004, -4003, "ERR_BADVALUE");
    *pStatus = 0;
    // AdvColorDrop and AdvColorKeep take 24-bit pages only; the other three accept 32-bit pages as
    // well.
    const bool only24 = e == Export::Drop || e == Export::Keep;
    if (in.BitsPerPixel != 24 && (only24 || in.BitsPerPixel != 32)) return *pStatus = -1008, -4003;

    auto& out = pNi->OutImage;
    // Plain stands for AdvColorDrop and AdvColorKeep, which do not go through Choose; their label
    // entries are null, so they log no engine lines.
    Engine engine = Engine::Plain;
    if (e != Export::Drop && e != Export::Keep) {
        bool logged = false;
        engine = Choose(e, *pNi, &logged);
        if (logged) {
            const uint16_t mode = out.OutMode;
            // F is what the decision line prints as "mode"; it is 0 there when the output mode is
            // neither 1 nor 2.
            const uint8_t F = mode == 1 ? out.BW.ColorFilter : mode == 2 ? out.Gray.ColorFilter : 0;
            ::imva::MDBG(1, "", "",
                         "[%s:%d] %s : IsFastMode = %d, mode = %d , BW.AdvDrop= %d , Gray.AdvDrop= %d "
                         ",OutImage.OutMode= %d, OutImage.BW.DropThreshold= %d, OutImage.Gray.DropThreshold= %d, "
                         "\n pNi->InImage.BackgroundColor = %d, pNi->OutImage.AutoCrop = %d \n",
                         kSrc, __LINE__, "AdvColorDrop2", 0, F, out.BW.AdvDrop, out.Gray.AdvDrop, mode,
                         out.BW.DropThreshold, out.Gray.DropThreshold, in.BackgroundColor, out.AutoCrop);
        }
        if (engine == Engine::Refused) return Refuse(name, pStatus, -1014, -4002, "ERR_NOTSUPPORT");
    }
    // Only AdvColorDrop3 passes a record here. For AdvColorDrop2 and its infrared form the same
    // pointer is a byte list, so this variable must not be read for them.
    const auto* record = static_cast<CustomColorStructure*>(extra);
    if (e == Export::Drop3 && engine == Engine::Custom) {
        // A record with DropNum 0 may have a null DropColor; a null pointer is refused only when
        // there are colours to read. Up to three colours are accepted.
        if (!record || (record->DropNum && !record->DropColor)) {
            DROP_LOG(name, "[%s:%d] %s Error!! The custom colour record is missing.\n");
            *pStatus = -1013;
            return -4003;
        }
        if (record->DropNum > 3) return Refuse(name, pStatus, -1014, -4002, "ERR_NOTSUPPORT");
    }
    // A refusal returns before AdvColorKeep changes the record and before an output buffer is
    // allocated, so there is nothing to undo.
    if (const long refused = imva::ImvaCheckRecord(kSrc, name, pNi, pStatus)) return refused;
    if (e == Export::Keep) {
        const uint16_t mode = out.OutMode;
        if (mode == 1 || mode == 2) {
            const bool bw = mode == 1;
            uint8_t& adv = bw ? out.BW.AdvDrop : out.Gray.AdvDrop;
            uint8_t& filter = bw ? out.BW.ColorFilter : out.Gray.ColorFilter;
            // These changes stay in the caller's record after the return. Filters 1 to 3 are
            // rewritten as a custom colour with tolerance 20 (filter 2 becomes 0, 255, 0) and the
            // filter becomes 4, so a second call with the same record keeps that colour. Other
            // filter values leave the colour as the caller set it.
            adv = 1;
            if (filter >= 1 && filter <= 3) {
                const uint8_t rgb[3] = {uint8_t(filter == 1 ? 255 : 0), uint8_t(filter == 2 ? 255 : 0),
                                        uint8_t(filter == 3 ? 255 : 0)};
                (bw ? out.BW.RDropValue : out.Gray.RDropValue) = rgb[0];
                (bw ? out.BW.GDropValue : out.Gray.GDropValue) = rgb[1];
                (bw ? out.BW.BDropValue : out.Gray.BDropValue) = rgb[2];
                (bw ? out.BW.DropTolerance : out.Gray.DropTolerance) = 20;
                filter = 4;
            }
        }
    }
    const bool automatic = engine == Engine::Fast || engine == Engine::Quality;
    /* The automatic engines write rows of the whole bytes of the width into
     * the caller's buffer: a buffer laid out for shorter rows cannot hold them. */
    if (automatic && *pDes && out.OutMode == 1 && out.BW.BytesPerLine &&
        out.BW.BytesPerLine < uint64_t(in.Pixel) / 8)
        return *pStatus = -1008, -4003;
    /* AdvColorDrop and AdvColorKeep write into the caller's buffer only (a
     * null one is their engines' -4001); the other three give a caller
     * without one a buffer from the library allocator, which the automatic
     * engine does itself. */
    bool allocated = false;
    if (!*pDes && (out.OutMode & 3) && !automatic && e != Export::Drop && e != Export::Keep) {
        // An empty image asks for one byte, so a null pointer here means failure and not size
        // zero. A size beyond 32 bits takes the same -1012 exit as a failed allocation, rather
        // than being cut down to a smaller block.
        const uint64_t size = OutputBytes(*pNi);
        *pDes = size <= UINT32_MAX ? static_cast<uint8_t*>(imva::AllocateMemory(nullptr, uint32_t(size ? size : 1),
                                                                                imva::kAllocZero))
                                   : nullptr;
        if (!*pDes) return *pStatus = -1012, -4001;
        // Marks the buffer as one made here, so the failure path releases it and never a buffer
        // the caller supplied.
        allocated = true;
    }
    static const char* const labels[] = {nullptr, "AdvColorDrop2-DoAdvColorDrop", "AdvColorDrop2_IR-DoAdvColorDrop",
                                         "AdvColorDrop3-DoAdvColorDrop", nullptr};
    static const char* const customLabels[] = {nullptr, "AdvColorDrop2-AutoColorDropout-Custom Mode",
                                               "AdvColorDrop2_IR-AutoColorDropout-Custom Mode",
                                               "AdvColorDrop3-AutoColorDropout-Custom Mode", nullptr};
    static const char* const fastLabels[] = {nullptr, "AdvColorDrop2-AutoColorDropout-Fast Mode",
                                             "AdvColorDrop2_IR-AutoColorDropout-Fast Mode",
                                             "AdvColorDrop3-AutoColorDropout-Fast Mode", nullptr};
    static const char* const qualityLabels[] = {nullptr, "AdvColorDrop2-AutoColorDropout-Quality Mode",
                                                "AdvColorDrop2_IR-AutoColorDropout-Quality Mode",
                                                "AdvColorDrop3-AutoColorDropout-Quality Mode", nullptr};
    const char* label = engine == Engine::Custom    ? customLabels[index]
                        : engine == Engine::Fast    ? fastLabels[index]
                        : engine == Engine::Quality ? qualityLabels[index]
                                                    : labels[index];
    if (label) ::imva::MDBG(1, "", "", "[%s:%d] %s in: \n", kSrc, __LINE__, label);
    long result;
    // Keep must be tested first: its engine value is Plain, so further down it would run the
    // dropout engine instead.
    if (e == Export::Keep) {
        result = imva::DoAdvColorKeep(pSrc, *pDes, pNi, pStatus);
    } else if (automatic && !PackedPage(*pNi)) {
        /* The automatic engine reads the page as packed rows of R, G, B (mode
         * 4) or four-byte pixels (modes 8, 16): other layouts are refused
         * rather than read past their rows. */
        DROP_LOG(name, "[%s:%d] %s Error!! The automatic dropout takes packed 24- or 32-bit rows only.\n");
        *pStatus = -1008;
        result = -4003;
    } else if (automatic) {
        /* The automatic engine allocates the output when the caller gave none
         * and releases it again on failure. */
        const uint8_t F = out.OutMode == 1 ? out.BW.ColorFilter : out.Gray.ColorFilter;
        // The 2 or 0 is what separates Fast from Quality. AdvColorDrop3 passes null in place of
        // the colour list because its extra argument is a record, not bytes, and the two must not
        // be mixed up.
        result = imva::AutoColorDropoutMain(pSrc, int32_t(in.Pixel), int32_t(in.Line), pIR, in.XRes, F,
                                            engine == Engine::Fast ? 2 : 0,
                                            e == Export::Drop3 ? nullptr : static_cast<const uint8_t*>(extra), pDes,
                                            &out.ImageWidth, &out.ImageHeight, pNi, pStatus);
    } else if (engine == Engine::Plain) {
        result = imva::DoAdvColorDrop(pSrc, *pDes, pNi, pStatus);
    } else if (e == Export::Drop3) {
        // The caller's own record goes to the engine; the cast is needed because the engine takes
        // a non-const pointer.
        result = imva::DoAdvColorDrop_CustomMode(pSrc, pDes, const_cast<CustomColorStructure*>(record), pNi, pStatus);
    } else {
        result = CustomFromTriplets(name, pSrc, pDes, pNi, static_cast<const uint8_t*>(extra), pStatus);
    }
    if (label) ::imva::MDBG(1, "", "", "[%s:%d] %s out: \n", kSrc, __LINE__, label);
    if (result == 0)
        DROP_LOG(name, "[%s:%d] %s out(Success) \n");
    else
        DROP_LOG(name, "[%s:%d] %s out(Fail=%d, status=%d) \n", int(result), int(*pStatus));
    // The pointer is cleared along with the release, otherwise the caller would be left with the
    // address of a freed block.
    if (result != 0 && allocated) {
        imva::FreeMemoryBlock(*pDes);
        *pDes = nullptr;
        return result;
    }
    // Read after the engine has run, since the automatic engine writes the output size through
    // pointers to these fields.
    const uint32_t W = out.ImageWidth, H = out.ImageHeight;
    if (out.OutMode == 1) {
        if (result == 0) Dump(*pDes, pNi, W, H, (W + 7) / 8, imva::kImgBW, outNames[index]);
        const uint8_t compression = out.BW.Compression;
        if (result == 0 && e != Export::Keep && (compression == 1 || compression == 2)) {
            const uint32_t w = W, h = H;
            // The uncompressed image is both the source and, through pDes, the place for the
            // result, so the dump has to come before this call. The size goes in as copies because
            // the call takes it by address.
            result = imva::SaveBWToG4Tiff(*pDes, &w, &h, out.BW.BytesPerLine, in.XRes, in.YRes, pNi, pDes);
            if (result != 0) *pStatus = -1011;
        }
    } else if (out.OutMode == 2 && result == 0) {
        Dump(*pDes, pNi, W, H, W, imva::kImgGray, outNames[index]);
    }
    return result;
}

}  // namespace

extern "C" {

// The extra pointer has no effect here, as the plain engine call does not take it.
long AdvColorDrop(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("AdvColorDrop", pStatus,
                                 [&] { return Run(Export::Drop, pSrc, nullptr, pDes, pNi, extra, pStatus); });
}

// pColorList is read as byte triplets by the custom engine path and passed on unchanged to the
// automatic engine.
long AdvColorDrop2(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* pColorList, long* pStatus) {
    return imva::ImvaGuardExport("AdvColorDrop2", pStatus,
                                 [&] { return Run(Export::Drop2, pSrc, nullptr, pDes, pNi, pColorList, pStatus); });
}

long AdvColorDrop2_IR(const uint8_t* pSrc, const uint8_t* pIR, uint8_t** pDes, NIDATA* pNi, void* pColorList,
                      void* /*reserved*/, long* pStatus) {
    /* The infrared image serves only the automatic engine. */
    return imva::ImvaGuardExport("AdvColorDrop2_IR", pStatus,
                                 [&] { return Run(Export::Drop2IR, pSrc, pIR, pDes, pNi, pColorList, pStatus); });
}

// The custom record stays the caller's; it is needed only when the decision table picks the custom
// engine.
long AdvColorDrop3(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, CustomColorStructure* pCustom, long* pStatus) {
    return imva::ImvaGuardExport("AdvColorDrop3", pStatus,
                                 [&] { return Run(Export::Drop3, pSrc, nullptr, pDes, pNi, pCustom, pStatus); });
}

// On success the black-and-white result stays uncompressed whatever Compression says, since Run
// leaves this export out of the Group 4 step.
long AdvColorKeep(const uint8_t* pSrc, uint8_t** pDes, NIDATA* pNi, void* extra, long* pStatus) {
    return imva::ImvaGuardExport("AdvColorKeep", pStatus,
                                 [&] { return Run(Export::Keep, pSrc, nullptr, pDes, pNi, extra, pStatus); });
}

}  // extern "C"
