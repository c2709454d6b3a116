/* Flatbed crop-deskew through the multi-document engine: the first document
 * goes out with the call, the others stay in the engine's result store for
 * GetMultipleImage; the detect-only form hands out position records only. */
#include "InterfaceMultiDoc.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "InterfaceINT.h"
#include "InterfaceMultiStream.h"
#include "MCD/MCD.h"
#include "upload/QuorvelManager.h"

namespace imva {
namespace {

constexpr const char* kSrc = "Interface_INT.c";
constexpr const char* kExportSrc = "Interface.c";
constexpr uint32_t kLog = 0x80000001u;

// Lets a caller record a status and return its result in one expression. A null status is
// tolerated, so this can run before the arguments have been checked.
long Fail(long* status, long code, long result) {
    if (status) *status = code;
    return result;
}

/* Only an uninitialised library reports here; an initialised one reports at its last termination. */
void MemoryReport() {
    if (!(ImvaDebugWord() & kDebugMemory) || GetInitializeCount() >= 1) return;
    IMVA_LOG(kLog, kSrc, "Out: Current memory usage: %u\n", MemoryUsage_Current());
    IMVA_LOG(kLog, kSrc, "Out: Maximum memory usage: %u\n", MemoryUsage_Max());
}

/* The engine's option from the crop mode and the turn the caller asks for. */
int OptionOf(const NIDATA* ni) {
    static const int kPlain[6] = {0, 3, 6, 11, 15, 19};
    static const int kAuto[6] = {2, 0, 4, 9, 13, 17};
    const unsigned rotate = ni->OutImage.Rotate;
    if (rotate > 5) return 0;
    return ni->OutImage.AutoCrop ? kAuto[rotate] : kPlain[rotate];
}

/* Runs the engine on the page; the result store receives the documents.
 * Documents of an earlier page that were never fetched are released first,
 * since the engine builds the new result in the same lists. */
long RunEngine(const uint8_t* image, NIDATA* ni, int option, int isIdCard, const MULTIBANDIMAGE* bands,
               long bandCount, long** xs, long** ys) {
    MCDResultStore& r = MCDResult();
    MCDReleaseResult(r);
    uint8_t** mirrorImages = nullptr;
    unsigned long *mirrorWidths = nullptr, *mirrorHeights = nullptr;
    /* The engine wants the position lists on every path; only the
     * detect-only option fills them. */
    long *ownXs = nullptr, *ownYs = nullptr;
    // Only xs is tested, so a caller must pass both position lists or neither. The test has to
    // come before the next line, which makes xs non-null.
    const bool own = !xs;
    if (own) xs = &ownXs, ys = &ownYs;
    const auto& in = ni->InImage;
    const auto& out = ni->OutImage;
    MDBG(1, "", "", "[Interface]\tline: %d: \n", __LINE__);
    // The store's own fields go in by address, so the documents land in shared state and outlive
    // this call. Whoever calls RunEngine must later hand them out or release them.
    const long result = MultiCropDeskew(
        in.Pixel, in.Line, image, in.ScanMode, in.XRes, in.YRes, option, out.Color.BackgroundColorR,
        out.Color.BackgroundColorG, out.Color.BackgroundColorB, out.Gray.BackgroundColor, &mirrorImages, &mirrorWidths,
        &mirrorHeights, out.AutoCrop, in.BackgroundColor, 2.0, 2.0, 2.0, 2.0, 12.7, ImvaDebugWord(), &r.images, &r.widths,
        &r.heights, &r.count, &r.readIndex, &r.angles, out.AdjCrop.Top, out.AdjCrop.Bottom, out.AdjCrop.Left,
        out.AdjCrop.Right, ni, xs, ys, isIdCard, bands, bandCount);
    MDBG(1, "", "", "[Interface]\tline: %d: MCDResult=%d\n", __LINE__, int(result));
    MDBG(1, "", "", "[Interface]\tline:%d: MCDResult=%d \n", __LINE__, int(result));
    // Later code loops up to this count, and DetectAngleFlatbed converts it to size_t for a
    // vector. A negative value would become an enormous size there.
    if (r.count < 0) r.count = 0;
    // Lists created here are freed here. Lists supplied by the caller stay alive for it to read
    // and must be freed by it, as DetectAngleFlatbed does at its end.
    if (own) {
        MCDFreeBuffer2(xs);
        MCDFreeBuffer2(ys);
    }
    return result;
}

/* Maps an engine failure to the export's status and result. */
long EngineFailure(long result, const char* fn, long* status) {
    if (result == kMcdNoMemory) {
        MDBG(1, "", "", "[%s:%d] %s %s out(Fail-Low Memory)\n", kSrc, __LINE__, fn, fn);
        return Fail(status, -1012, -4001);
    }
    if (result == kMcdNotSupported) {
        MDBG(1, "", "", "[%s:%d] %s %s out(not support)\n", kSrc, __LINE__, fn, fn);
        return Fail(status, -1006, -4002);
    }
    MDBG(1, "", "", "[%s:%d] %s %s out(unknow fail)\n", kSrc, __LINE__, fn, fn);
    return Fail(status, -1015, -4000);
}

}  // namespace

// Returns zero when the page may go to the engine; callers return a nonzero value as it is, with
// status already set. The option must be the one later passed to RunEngine, because the engine's
// input check takes it into account.
long FlatbedPageRefused(const char* fn, const uint8_t* image, NIDATA* ni, int option, long bandCount, long* status) {
    const auto& in = ni->InImage;
    // The particular reason for the engine's refusal is dropped: any result but success is
    // reported as not supported.
    if (MCDCheckInputs(in.Pixel, in.Line, image, in.ScanMode, in.XRes, in.YRes, option, in.BackgroundColor, ni,
                       bandCount) != kMcdSuccess)
        return EngineFailure(kMcdNotSupported, fn, status);
    // The last argument is a pixel size in bits, hence the factor of eight: three packed bytes
    // give 24.
    return ImvaCheckRecord(kExportSrc, fn, ni, status, 8 * ImvaPackedPixelBytes(in.ScanMode));
}

namespace {

/* Kind and depth of a document of output kind `kind`. */
void DepthOf(uint8_t kind, NIDATA* ni) {
    // An unlisted kind leaves both fields untouched, so the caller must fill them with usable
    // values first. CleanDocuments copies the page's depth in for that reason.
    auto& in = ni->InImage;
    switch (kind) {
        case 1: in.BitsPerPixel = 1, in.SamplePerPixel = 1; break;
        case 2: in.BitsPerPixel = 8, in.SamplePerPixel = 1; break;
        case 4: in.BitsPerPixel = 24, in.SamplePerPixel = 3; break;
        case 8:
        case 16: in.BitsPerPixel = 32, in.SamplePerPixel = 4; break;
        default: break;
    }
}

/* Edge cleanup of every document found, when the record asks for it. */
void CleanDocuments(const NIDATA* ni) {
    // Works in place on the store. A document that cannot be cleaned keeps its original image and
    // size, and the loop goes on; no failure here reaches the caller.
    MCDResultStore& r = MCDResult();
    for (int i = 0; i < r.count; ++i) {
        if ((!r.images && !r.widths && !r.heights) || !r.images || !r.widths || !r.heights || !r.images[i] ||
            !r.widths[i] || !r.heights[i]) {
            MDBG(2, "", "", "[%s:%d] %s EdgeCleanup() by pass because of the wrong arguments.\n", kSrc, __LINE__,
                 "INT_DeskewCrop");
            continue;
        }
        // Either bit of the mask is enough to run the cleanup. A value of 0x08 alone is skipped,
        // while 0x0C passes because of its 0x04 bit.
        if (!(ni->OutImage.EdgeCleanup & 0x06)) continue;
        // Each document gets a zeroed record of its own, since its size and possibly its kind
        // differ from the page's. The cleanup's output size is also read from this record, so the
        // page record is not disturbed.
        NIDATA doc{};
        memcpy(doc.Model, ni->Model, sizeof doc.Model);
        doc.OutImage.OutMode = ni->OutImage.OutMode & 0x7F;
        doc.InImage.ScanType = ni->InImage.ScanType;
        // The requested output mode wins; when it is zero, the page's scan mode is used. The top
        // bit is masked off both: OutMode 0x82 becomes 2, whereas 0x80 becomes 0 and falls back to
        // ScanMode.
        doc.InImage.ScanMode = uint8_t(doc.OutImage.OutMode ? doc.OutImage.OutMode : ni->InImage.ScanMode & 0x7F);
        doc.InImage.BitsPerPixel = ni->InImage.BitsPerPixel;
        doc.InImage.SamplePerPixel = ni->InImage.SamplePerPixel;
        DepthOf(doc.InImage.ScanMode, &doc);
        // Input and output sizes both start as the document's size, so if the cleanup leaves the
        // output fields alone, the sizes copied back below are still right.
        doc.InImage.Pixel = doc.OutImage.ImageWidth = uint32_t(r.widths[i]);
        doc.InImage.Line = doc.OutImage.ImageHeight = uint32_t(r.heights[i]);
        // Rows are rounded up to whole bytes: 1001 pixels take 126 bytes at 1 bit and 3003 at 24
        // bits. The 64-bit product keeps a wide row from overflowing before the division.
        doc.InImage.BytesPerLine = uint32_t((uint64_t(r.widths[i]) * doc.InImage.BitsPerPixel + 7) / 8);
        doc.InImage.CurPages = ni->InImage.CurPages;
        doc.InImage.ScanTypeMaxWidth = ni->InImage.ScanTypeMaxWidth;
        doc.InImage.XRes = ni->InImage.XRes;
        doc.InImage.YRes = ni->InImage.YRes;
        doc.InImage.BackgroundColor = ni->InImage.BackgroundColor;
        doc.OutImage.BW.BackgroundColor = ni->OutImage.BW.BackgroundColor;
        doc.OutImage.Gray.BackgroundColor = ni->OutImage.Gray.BackgroundColor;
        doc.OutImage.Color.BackgroundColorR = ni->OutImage.Color.BackgroundColorR;
        doc.OutImage.Color.BackgroundColorG = ni->OutImage.Color.BackgroundColorG;
        doc.OutImage.Color.BackgroundColorB = ni->OutImage.Color.BackgroundColorB;
        doc.OutImage.Edge.Left = ni->OutImage.Edge.Left;
        doc.OutImage.Edge.Top = ni->OutImage.Edge.Top;
        doc.OutImage.Edge.Right = ni->OutImage.Edge.Right;
        doc.OutImage.Edge.Bottom = ni->OutImage.Edge.Bottom;
        doc.OutImage.EdgeCleanup = ni->OutImage.EdgeCleanup;
        // Applies only when 0x04 and 0x08 are both set, and clears 0x08 in the document's record:
        // 0x0E becomes 0x06. The caller's record keeps its value.
        if ((doc.OutImage.EdgeCleanup & 0x0C) == 0x0C) {
            MDBG(1, "", "",
                 "[%s:%d] %s Warning!! MCD don't support EDGE_TAIWANIDCARDBORDER mode. Change to EDGE_TAIWANIDCARD.\n",
                 kSrc, __LINE__, "INT_DeskewCrop");
            doc.OutImage.EdgeCleanup &= uint8_t(~0x08);
        }
        MDBG(2, "", "", "[%s:%d] %s Call EdgeCleanup().\n", kSrc, __LINE__, "INT_DeskewCrop");
        /* The cleaned image goes to a buffer of its own and replaces the
         * document only on success. */
        uint8_t* cleaned = nullptr;
        long status = 0;
        const long msg = INT_EdgeCleanup(r.images[i], &cleaned, &doc, nullptr, &status);
        if (msg >= 0 && cleaned) {
            // If the cleanup returned the very buffer it was given, freeing it would leave the
            // store pointing at released memory. Otherwise the old image has no other owner and
            // must go now.
            if (cleaned != r.images[i]) FreeMemoryBlock(r.images[i]);
            r.images[i] = cleaned;
            // HandOut takes the size from the store, so it has to follow the new image.
            r.widths[i] = doc.OutImage.ImageWidth;
            r.heights[i] = doc.OutImage.ImageHeight;
        } else {
            // A buffer produced by a failed cleanup is dropped, unless it is the store's own
            // image, which must survive for HandOut.
            if (cleaned && cleaned != r.images[i]) FreeMemoryBlock(cleaned);
            MDBG(1, "", "", "[%s:%d] %s DeskewCrop out - EdgeCleanup failed! Out=%d, Status=%d\n", kSrc, __LINE__,
                 "INT_DeskewCrop", int(msg), int(status));
        }
    }
}

/* Hands out document i of the store into *pDes (releasing what *pDes held). */
void HandOut(int i, uint8_t** pDes, NIDATA* ni, LDOCUMENTINFO* docInfo) {
    // Ownership of the pixels moves to the caller, and the emptied slot keeps a later release of
    // the store from freeing them again. The index must be valid and the store's image and size
    // arrays present; callers check this first.
    MCDResultStore& r = MCDResult();
    if (*pDes) FreeMemoryBlock(*pDes);
    // The caller's page record carries the size of the latest document, so each hand-out
    // overwrites the previous one's.
    ni->OutImage.ImageWidth = uint32_t(r.widths[i]);
    ni->OutImage.ImageHeight = uint32_t(r.heights[i]);
    *pDes = r.images[i];
    r.images[i] = nullptr;
    // Without a docInfo or an angle list, the caller's fSkewedAngle is left as it was rather than
    // set to zero.
    if (docInfo && r.angles) {
        float angle = 0;
        MCDGetDocSkewedAngle(&angle, i);
        docInfo->fSkewedAngle = angle;
    }
    // Points at the next document to fetch. INT_GetMultipleImage continues from here, so documents
    // leave in store order.
    r.readIndex = i + 1;
}

void DumpDocument(const uint8_t* image, const NIDATA* ni, const char* name) {
    const auto& in = ni->InImage;
    const auto& out = ni->OutImage;
    // The size comes from the output half of the record, so HandOut must have run first.
    MDBG_IMG(1, image, int32_t(out.ImageWidth), int32_t(out.ImageHeight),
             int32_t((uint64_t(out.ImageWidth) * in.BitsPerPixel + 7) / 8), in.ScanMode, in.XRes, in.YRes, name);
}

}  // namespace

void ReleaseMultiDocResult() { MCDReleaseResult(MCDResult()); }

// Returns 0 with the count of documents still waiting in status. Both pNi and status must be
// non-null: Fail tolerates a null status, but the success path writes through it. With checkLines
// false, the caller must have checked the page record itself.
long INT_DeskewCropFlatbed(const uint8_t* image, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo,
                           long* status, bool checkLines, uint8_t** ownedImage) {
    const auto& in = pNi->InImage;
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        IMVA_LOG(kLog, kSrc, "DeskewCrop out(BITSUNSUPPORTED)\n");
        return Fail(status, -1008, -4003);
    }
    if (!pDes) return Fail(status, -1018, -4007);
    if (checkLines)
        if (const long refused = FlatbedPageRefused("DeskewCrop", image, pNi, OptionOf(pNi), 0, status)) return refused;
    const long result = RunEngine(image, pNi, OptionOf(pNi), 0, nullptr, 0, nullptr, nullptr);
    // The source is finished with once the engine returns, so it is freed before the edge cleanup
    // needs buffers of its own. Nulling the caller's pointer prevents a second free; the earlier
    // returns leave the buffer with the caller.
    if (ownedImage) {
        FreeMemoryBlock(*ownedImage);
        *ownedImage = nullptr;
    }
    MCDResultStore& r = MCDResult();
    // Success with no document, or without the image or size arrays, also counts as failure here.
    // Such a result is passed on as -1, since the engine's own code would say success.
    if (result != kMcdSuccess || r.count < 1 || !r.images || !r.widths || !r.heights) {
        ReleaseMultiDocResult();
        const long msg = result == kMcdSuccess ? EngineFailure(-1, "DeskewCrop", status)
                                               : EngineFailure(result, "DeskewCrop", status);
        MemoryReport();
        return msg;
    }
    // Must precede HandOut, which empties slot 0 and copies its size. Cleaning all documents now
    // means the later fetches only have to hand them over.
    CleanDocuments(pNi);
    // Document 0 goes out at once and the status then counts the rest: three documents found give
    // a status of 2.
    HandOut(0, pDes, pNi, pDocInfo);
    *status = r.count - 1;
    MDBG(1, "", "", "[%s:%d] %s DeskewCrop out(Success)\n", kSrc, __LINE__, "INT_DeskewCrop");
    DumpDocument(*pDes, pNi, "DeskewCrop_FB_out1.tif");
    // A lone document leaves nothing to fetch, so the store goes now. Otherwise it stays until the
    // last fetch or until the next engine run clears it.
    if (r.count == 1) ReleaseMultiDocResult();
    MemoryReport();
    return 0;
}

// Subtracts the lamp-off scan from the lamp-on scan and sends the difference down the flatbed
// path. The one-pass loop gives every failure a single exit, where the buffer is freed and the
// status copied out.
long INT_DeskewCrop_FB_NoUpperCover(const uint8_t* pSrc, const uint8_t* pSrcLightOff, uint8_t** pDes, NIDATA* pNi,
                                    LDOCUMENTINFO* pDocInfo, long* pStatus) {
    IMVA_LOG(kLog, kSrc, "INT_DeskewCrop_FB_NoUpperCover In\n");
    // A local status lets pStatus be null while the flatbed call still gets a pointer it can write
    // through.
    long status = 0, msg = 0;
    uint8_t* diff = nullptr;
    do {
        if (!pSrc || !pSrcLightOff) {
            msg = Fail(&status, -1018, -4007);
            break;
        }
        // A null record and an unsuitable scan mode return the same result and differ only in
        // status, -1013 against -1006.
        if (!pNi || (pNi->InImage.ScanMode & 0x7F) < 2) {
            msg = Fail(&status, pNi ? -1006 : -1013, -4003);
            break;
        }
        const auto& in = pNi->InImage;
        const bool colour = in.ScanMode == 4;
        /* The lamp-on scan is read in rows of its pixels' bytes. */
        if ((msg = ImvaCheckRecord("Interface_INT.c", "INT_DeskewCrop_FB_NoUpperCover", pNi, &status,
                                   colour ? 24 : 8)) < 0)
            break;
        const uint64_t pixels = uint64_t(in.Pixel) * in.Line;
        const uint64_t bytes = pixels * (colour ? 3 : 1);
        // The allocator takes a 32-bit size, so the 64-bit product is tested before it is
        // narrowed. An empty page or one past that limit skips the allocation and ends as the
        // low-memory failure below.
        diff = bytes && bytes <= UINT32_MAX ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(bytes), kAllocZero))
                                            : nullptr;
        if (!diff) {
            msg = Fail(&status, -1012, -4001);
            break;
        }
        /* The lamp-off scan is gray: it is taken from every channel. */
        const int channels = colour ? 3 : 1;
        for (uint64_t p = 0; p < pixels; ++p)
            for (int c = 0; c < channels; ++c) {
                // Computed as int so a negative difference can be seen and clamped: 200 less 30
                // stores 170, but 10 less 30 stores 0 instead of wrapping to 236. The lamp-off
                // scan must hold one byte for each pixel, without row padding.
                const int v = int(pSrc[p * channels + c]) - int(pSrcLightOff[p]);
                diff[p * channels + c] = uint8_t(v < 0 ? 0 : v);
            }
        MDBG_IMG(1, diff, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel * channels), in.ScanMode, in.XRes,
                 in.YRes, "FB_NoUpperCover_Minus_in.tif");
        if (in.ScanType != 0) {
            IMVA_LOG(kLog, kSrc, "not support(ADF not support!)\n");
            msg = Fail(&status, -1007, -4002);
        } else if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
            IMVA_LOG(kLog, kSrc, "DeskewCrop out(BITSUNSUPPORTED)\n");
            msg = Fail(&status, -1008, -4003);
        } else if (in.BackgroundColor >= 128) {
            IMVA_LOG(kLog, kSrc, "not support\n");
            msg = Fail(&status, -1007, -4002);
        } else {
            // Passing the address of diff lets the callee free it early and null it. If the callee
            // returns before running the engine, diff is still set and is freed below.
            msg = INT_DeskewCropFlatbed(diff, pDes, pNi, pDocInfo, &status, false, &diff);
            break;
        }
        MemoryReport();
    } while (false);
    if (diff) FreeMemoryBlock(diff);
    if (pStatus) *pStatus = status;
    return msg;
}

long INT_GetMultipleImage(const uint8_t*, uint8_t** pDes, NIDATA* pNi, LDOCUMENTINFO* pDocInfo, long* pStatus) {
    MDBG(1, "", "", "[%s:%d] %s GetMultipleImage in \n", kSrc, __LINE__, "INT_GetMultipleImage");
    // Fail skips the write when pStatus itself is the null argument.
    if (!pDes || !pNi || !pStatus) return Fail(pStatus, -1018, -4007);
    // A pending multi-stream result takes precedence; the flatbed store is not touched until that
    // one is drained.
    if (MultiStreamPending()) return MultiStreamHandOut(pDes, pNi, pStatus);
    MCDResultStore& r = MCDResult();
    // Document 0 left with the original call, so a fetch needs at least two documents and a read
    // index from 1 up to the last one.
    if (r.count < 2 || r.readIndex < 1 || r.readIndex >= r.count || !r.images || !r.widths || !r.heights ||
        !r.images[r.readIndex]) {
        /* Nothing pending: *pDes comes back null, and what it held stays
         * the caller's, not released here. */
        ReleaseMultiDocResult();
        *pDes = nullptr;
        *pStatus = -1009;
        MDBG(1, "", "", "[%s:%d] %s Fail\n", kSrc, __LINE__, "INT_GetMultipleImage");
        return -4005;
    }
    // HandOut advances the read index, so the status set next counts what remains. With three
    // documents, the first fetch returns status 1 and the second 0, which then releases the store.
    HandOut(r.readIndex, pDes, pNi, pDocInfo);
    *pStatus = r.count - r.readIndex;
    MDBG(1, "", "", "[%s:%d] %s GetMultipleImage out(Success)\n", kSrc, __LINE__, "INT_GetMultipleImage");
    char name[48];
    // The number comes from the remaining count, so it runs downwards: with three documents the
    // fetches are named out3 and then out2. The first call already used out1.
    snprintf(name, sizeof name, "DeskewCrop_FB_out%ld.tif", *pStatus + 2);
    DumpDocument(*pDes, pNi, name);
    if (*pStatus == 0) ReleaseMultiDocResult();
    return 0;
}

/* The debug upload of a flatbed detect-only run: the records, the page
 * record and the page, each named after the call's start time as the C
 * library's date text with its blanks and colons made '_'. Sent once, when
 * every record is filled. The band-list variant has no whole page: its image
 * upload carries no body, which the upload client refuses. */
void UploadDetectAngle(time_t start, const std::vector<DETECTANGLEINFO>& records, const NIDATA* ni,
                       const uint8_t* page) {
    // The C library's date text needs 26 bytes including its newline and terminator, so 32 is
    // enough. The newline is cut because the text becomes part of file names.
    char text[32] = {};
    tm local{};
    localtime_r(&start, &local);
    asctime_r(&local, text);
    text[strcspn(text, "\n")] = 0;
    for (char* c = text; *c; ++c)
        if (*c == ' ' || *c == ':') *c = '_';
    MDBG(1, "", "", "[Interface]\tline:%d: len=%d \n", __LINE__, int(strlen(text)));
    const char* type = "ImvaraDeskewCropOnlyDetectAngle";
    const std::string log = std::string(text) + "_ImvaDCODALOG.txt";
    MDBG(1, "", "", "[Interface]\tline:%d: LOG_filename=%s \n", __LINE__, log.c_str());
    // The bytes are the structures as they lie in memory, not readable text, so a reader needs the
    // same structure layout.
    Quorvel_UploadData(reinterpret_cast<const uint8_t*>(records.data()),
                       int32_t(records.size() * sizeof(DETECTANGLEINFO)), type, log.c_str(), nullptr, 0);
    const std::string record = std::string(text) + "_ImvaDCODANI.txt";
    MDBG(1, "", "", "[Interface]\tline:%d: NI_filename=%s \n", __LINE__, record.c_str());
    Quorvel_UploadData(reinterpret_cast<const uint8_t*>(ni), int32_t(sizeof(NIDATA)), type, record.c_str(), nullptr,
                       0);
    const std::string image = std::string(text) + "_ImvaDCODAIMG";
    MDBG(1, "", "", "[Interface]\tline:%d: IMG_filename=%s \n", __LINE__, image.c_str());
    /* Pixel x Line samples, never more than the page the entry probed. */
    const auto& in = ni->InImage;
    uint64_t size = uint64_t(in.Pixel) * in.Line * (in.ScanMode == 2 ? 1 : 3);
    if (size > ImvaImageByteCount(ni)) size = ImvaImageByteCount(ni);
    // The upload length is a signed 32-bit value; a larger page is cut to that maximum rather than
    // turning negative.
    Quorvel_UploadData(page, int32_t(size > INT32_MAX ? INT32_MAX : size), type, image.c_str(), nullptr, 0);
}

// Non-null bands select the band-list form, and pSrc is then ignored. The caller must supply
// non-null pointers and room for at least one record, because the first record is read as input
// before any result is written.
long DetectAngleFlatbed(const uint8_t* pSrc, const MULTIBANDIMAGE* bands, long bandCount, DETECTANGLEINFO** pDes,
                        NIDATA* pNi, long* plMaxPagesBufferIn, long* pStatus) {
    const char* fn = bands ? "DeskewCropOnlyDetectAngle_MB" : "DeskewCropOnlyDetectAngle";
    const time_t start = time(nullptr);
    long status = 0;
    const auto& in = pNi->InImage;
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        MDBG(kLog, "", "", "[%s:%d] %s DeskewCropOnlyDetectAngle out(BITSUNSUPPORTED)\n", kExportSrc, __LINE__, fn);
        return Fail(pStatus, -1008, -4003);
    }
    // Option 20 lies outside the values OptionOf can return, and the same value must reach both
    // this check and the engine run below.
    if (const long refused = FlatbedPageRefused(fn, bands ? nullptr : pSrc, pNi, 20, bands ? bandCount : 0, pStatus))
        return refused;
    DETECTANGLEINFO* records = *pDes;
    MDBG(1, "", "", "[Interface]\tline: %d: \n", __LINE__);
    MDBG(1, "", "", "[Interface]\tline:%d: *(*pDes+0)=%d \n", __LINE__, int(records[0].index));
    int idCard = 0;
    // An index of 1 in the first record is the caller's ID-card flag. It is consumed here, so a
    // caller reusing the buffer for another run has to set it again.
    if (records[0].index == 1) {
        records[0].index = 0;
        MDBG(1, "", "", "[Interface]\tline:%d: It is IDCard! \n", __LINE__);
        idCard = 1;
    }
    long* xs = nullptr;
    long* ys = nullptr;
    const long result = RunEngine(bands ? nullptr : pSrc, pNi, 20, idCard, bands, bands ? bandCount : 0, &xs, &ys);
    MCDResultStore& r = MCDResult();
    long msg = 0;
    // Finding no document is a success here, with status 0, unlike in INT_DeskewCropFlatbed. The
    // lists are required only when there is something to read from them.
    if (result == kMcdSuccess && r.count >= 0 && (r.count == 0 || (r.widths && r.heights && r.angles && xs && ys))) {
        const long capacity = *plMaxPagesBufferIn;
        MDBG(1, "", "", "[Interface]\tline:%d: MCD_OutNumber=%d \n", __LINE__, r.count);
        MDBG(1, "", "", "[Interface]\tline:%d: *plMaxPagesBufferIn=%d \n", __LINE__, int(capacity));
        // Sized for every document found, but filled only up to the caller's capacity; entries
        // beyond that stay zero.
        std::vector<DETECTANGLEINFO> staging(size_t(r.count), DETECTANGLEINFO{});
        for (long i = 0; i < r.count && i < capacity; ++i) {
            // The angle is stored in 1/128 steps and truncated toward zero: 1.5 becomes 192 and
            // -0.3 becomes -38.
            staging[i] = {i, long(r.widths[i]), long(r.heights[i]), xs[i], ys[i], long(r.angles[i] * 128)};
            MDBG(1, "", "", "[Interface]\tline:%d: i=%d \n", __LINE__, int(i));
            MDBG(1, "", "", "[Interface]\tline:%d: MCD_pOutWidth[i]=%d \n", __LINE__, int(staging[i].width));
            MDBG(1, "", "", "[Interface]\tline:%d: MCD_pOutHeight[i]=%d \n", __LINE__, int(staging[i].height));
            MDBG(1, "", "", "[Interface]\tline:%d: pInXpoint[i]=%d \n", __LINE__, int(xs[i]));
            MDBG(1, "", "", "[Interface]\tline:%d: pInYpoint[i]=%d \n", __LINE__, int(ys[i]));
            MDBG(1, "", "", "[Interface]\tline:%d: MCD_pAngle[i]=%f \n", __LINE__, double(r.angles[i]));
            MDBG(1, "", "", "[Interface]\tline:%d:IDcard_max_perimeter=%d \n", __LINE__,
                 int(in.XRes * 12.598425196850394));
        }
        if (ImvaDebugWord() & kDebugUpload) UploadDetectAngle(start, staging, pNi, bands ? nullptr : pSrc);
        if (r.count <= capacity) {
            // An empty vector may return a null data pointer, so the copy is skipped when no
            // document was found.
            if (r.count) memcpy(records, staging.data(), sizeof(DETECTANGLEINFO) * size_t(r.count));
            status = r.count;
            MDBG(1, "", "", "[%s:%d] %s DeskewCropOnlyDetectAngle out(Success)\n", kExportSrc, __LINE__, fn);
        } else {
            // Too small a buffer still gets as many records as fit: five documents with room for
            // two fill two records. The function returns 0 even then, so the caller must look for
            // -1023 in the status.
            memcpy(records, staging.data(), sizeof(DETECTANGLEINFO) * size_t(capacity));
            status = -1023;
        }
    } else {
        msg = EngineFailure(result == kMcdSuccess ? -1 : result, "DeskewCropOnlyDetectAngle", &status);
    }
    // Nothing is left for INT_GetMultipleImage after a detect-only run. The release waits until
    // here because the records above are built from the store's arrays.
    ReleaseMultiDocResult();
    MCDFreeBuffer2(&xs);
    MCDFreeBuffer2(&ys);
    *pStatus = status;
    return msg;
}

}  // namespace imva
