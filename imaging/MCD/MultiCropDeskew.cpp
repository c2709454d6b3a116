/* The entry of the multi-document engine: entry checks, the working images
 * (gray page, detection image, test area), background marking and the
 * whole-page results, detection by boundary following, and the option
 * blocks that cut the documents out of the caller's page. Every path ends
 * through the common end or the failure unwinding, which release all that
 * the call holds; only the output lists survive it. */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Imva/ImvaScale.h"
#include "MCDCommon.h"
#include "MCDInternal.h"
#include "core/ImvaFrame.h"

namespace imva {

namespace {

// Runs one call as a chain over a single Call record: MultiCropDeskew fills and checks it, Build
// derives the gray page, the detection image and the test area, Detect turns these into document
// coordinates in page pixels, and Dispatch cuts the results by option. The steps hand data on
// through the record's fields, so their order is fixed. A step that fails has already released the
// buffers and lists before it returns its status, and callers pass that status up at once. The
// exception is -1 from Build, which leaves the buffers in place for WholeImage to finish with.
constexpr const char* kSrc = "MultiCropDeskew.c";

using Word = unsigned long;

MCDTurn ClassTurn(long o);

/* Everything one call holds. */
struct Call {
    /* Parameters. */
    unsigned long xsize = 0, ysize = 0;
    // Borrowed from the caller. ThreeByteColour points it at the repacked copy, and it stays null
    // for a band list handed in without a page.
    const uint8_t* src = nullptr;
    // 2 is gray, 4 three-byte colour, 8 and 16 four-byte colour. ThreeByteColour changes it to 4
    // together with src, ni, cin and cout; these must keep describing the same pixels.
    int mode = 0;
    uint16_t resX = 0, resY = 0;
    int option = 0;
    uint8_t backR = 0, backG = 0, backB = 0, backGray = 0;
    // The mirrors may be null and receive the same list pointers as outImage, outWidth and
    // outHeight, not copies. They have to be set again whenever a list is replaced.
    uint8_t*** outImageMirror = nullptr;
    unsigned long** outWidthMirror = nullptr;
    unsigned long** outHeightMirror = nullptr;
    // A set of bits as well as a plain value: Detect reads the bits worth 128 and 32, and the
    // value 1, with or without the 32 bit, limits the result to one document.
    int isAutoCrop = 0;
    uint8_t backgroundIn = 0;
    double up = 0, down = 0, left = 0, right = 0, docDist = 0;
    unsigned long debug = 0;
    uint8_t*** outImage = nullptr;
    unsigned long** outWidth = nullptr;
    unsigned long** outHeight = nullptr;
    // Besides being a result, this is the length by which ReleaseOutputs frees the image list, so
    // it has to match that list before a failure can be unwound.
    int* count = nullptr;
    float** angles = nullptr;
    int adjTop = 0, adjBottom = 0, adjLeft = 0, adjRight = 0;
    // The caller's record until ThreeByteColour runs, afterwards the address of threeByteRecord in
    // this same object.
    NIDATA* ni = nullptr;
    long** inX = nullptr;
    long** inY = nullptr;
    int isIdCard = 0;
    const MULTIBANDIMAGE* bands = nullptr;
    long bandNum = 0;

    MCDTimer timer;
    int cin = 1;    /* engine channels */
    int cout = 1;   /* output channels */
    /* A page of four-byte pixels in three bytes, and the record that says so. */
    uint8_t* threeByte = nullptr;
    // ni can point here, so a Call must not be copied or moved once ThreeByteColour has run: the
    // copy's ni would still refer to the first object.
    NIDATA threeByteRecord;

    /* Working images and the detection record. */
    uint8_t* gray = nullptr;
    // Set when gray is the caller's own page and not a buffer of this call. Whatever frees gray
    // has to look at it first, or the caller's memory would be released.
    bool grayIsInput = false;
    // Size and resolution of the gray page, which differ from the page's own when it was reduced
    // to 300 dpi. Boundary following works in this geometry, and Detect converts its results back
    // to page pixels.
    long grayW = 0, grayH = 0;
    uint16_t grayResX = 0, grayResY = 0;
    bool mode300 = false;
    double ratio300X = 0, ratio300Y = 0;
    uint8_t* scale = nullptr;
    long scaleW = 0, scaleH = 0;
    double scaleRatioX = 1, scaleRatioY = 1;
    uint8_t* testArea = nullptr;
    long reduceW = 0, reduceH = 0;
    // The margins as cut from the detection image: whole pixels held as doubles. For example 5 mm
    // at 300 dpi with a scale ratio of 3 is 5 / 3 / 25.4 * 300 = 19.69, rounded to 20 pixels.
    double marginL = 0, marginT = 0, marginR = 0, marginB = 0;
    uint8_t* mark = nullptr;
    uint8_t* erosion = nullptr;
    // Used twice in Detect: first as the output of the dilation, then, after clearing, as the
    // label image of boundary following.
    uint8_t* label = nullptr;
    int threshold = 0, bgUpper = 0, bgLower = 0;
    // The found documents, held as parallel arrays. Index k is a document, except in point_x and
    // point_y, which hold four corners per document at 4 * k to 4 * k + 3.
    MCDCandidates c;
    long memory = 0, maxMemory = 0;

    // Writes the closing log lines and nothing more; releasing is a separate step, so each way out
    // has to call both.
    void Exit() {
        MCDLOG(1, "\n<=Out %s <MultiCropDeskew>\n[%s:%d]  \n", "MultiCropDeskew", kSrc, __LINE__);
        MCDLogTime(kSrc, __LINE__, timer);
    }

    // Detect and option 20 free some of these buffers early, so this relies on the free helpers
    // clearing the pointer whose address they get. The gray pointer is cleared even when it is
    // borrowed and therefore not freed.
    void ReleaseWorking() {
        MCDFreeByteBuffer(&threeByte);
        if (!grayIsInput) MCDFreeByteBuffer(&gray);
        gray = nullptr;
        MCDFreeByteBuffer(&scale);
        MCDFreeByteBuffer(&testArea);
        MCDFreeByteBuffer(&mark);
        MCDFreeByteBuffer(&erosion);
        MCDFreeByteBuffer(&label);
        MCDReleaseCandidates(c);
    }

    // Frees through the caller's pointers without knowing who allocated a list, so on failure a
    // list that the caller brought along goes too. It needs *count to be the length of the image
    // list.
    void ReleaseOutputs() {
        MCDFreeBufferList(outImage, *count);
        MCDFreeBuffer(outWidth);
        MCDFreeBuffer(outHeight);
        MCDFreeBuffer2(inX);
        MCDFreeBuffer2(inY);
        MCDFreeBuffer3(angles);
    }

    /* The failure unwinding: everything released, status 2. */
    long Fail(const char* message) {
        // A null message leaves out this line only, for callers that have logged the cause or have
        // none to name. Buffers held in local variables are unknown to this method and must be
        // freed before it is called.
        if (message) MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, message);
        Exit();
        ReleaseWorking();
        ReleaseOutputs();
        return kMcdNoMemory;
    }

    // Allocates a list unless the caller already supplied one. A list that is not null is kept and
    // taken to have room for n entries, since its length cannot be tested here.
    template <typename T>
    bool Ensure(T** list, uint64_t n) {
        if (!*list) *list = MCDAlloc<T>(n);
        return *list != nullptr;
    }

    // Has to run after the lists have reached their final addresses. FixedSize calls it again
    // because it swaps the lists, which would otherwise leave the mirrors on freed memory.
    void Mirrors() {
        if (outImageMirror) *outImageMirror = *outImage;
        if (outWidthMirror) *outWidthMirror = *outWidth;
        if (outHeightMirror) *outHeightMirror = *outHeight;
    }

    /* An image of the engine's pixels under a name (none for four-byte pages). */
    void DumpAs(const uint8_t* image, unsigned long w, unsigned long h, const char* name) {
        // The mode test matters for a four-byte band list without a page, the one case in which
        // the mode is still 8 or 16 here. For the rest the row length is w bytes for gray and 3 *
        // w for colour, and cin + 1 gives 2 or 4, the same values as the mode.
        if (!MCDDumpImages() || (mode != 2 && mode != 4)) return;
        MDBG_IMG(0, image, int32_t(w), int32_t(h), int32_t(w * (mode == 2 ? 8 : 24) / 8), cin + 1, resX, resY, name);
    }
    void Dump(const uint8_t* image, unsigned long w, unsigned long h, int index) {
        char name[32];
        snprintf(name, sizeof name, "MCD_out_%d.tif", index);
        DumpAs(image, w, h, name);
    }

    /* Paints n pixels of the engine's size with a background: gray pages
     * the gray value, colour pages R, G, B (one value in every byte when the
     * three agree). */
    void Paint(uint8_t* image, size_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t gray) const {
        // Writes one or three bytes a pixel, so cin must be 1 or 3 by now. That holds because the
        // options that paint need a page, and ThreeByteColour has repacked a four-byte one.
        if (cin == 1) return void(memset(image, gray, n));
        if (r == g && g == b) return void(memset(image, r, n * 3));
        for (size_t i = 0; i < n; ++i) image[3 * i] = r, image[3 * i + 1] = g, image[3 * i + 2] = b;
    }

    /* The record as the gray conversion reads a colour page scaled to 300 dpi,
     * whose pixels the scaling makes three bytes whatever the page's were. */
    NIDATA ScaledColour() const {
        NIDATA scaled = *ni;
        // Scan mode 4 makes the gray conversion step three bytes from the first byte. With the
        // original 8 or 16 it would step four bytes and run past the scaled pixels.
        scaled.InImage.ScanMode = 4;
        return scaled;
    }

    void LogSize(int k, unsigned long w, unsigned long h, bool fixed = false) {
        char labelText[24];
        snprintf(labelText, sizeof labelText, "out%d.raw", k + 1);
        MCDLOG(1, fixed ? "\n[%s:%d] \n%s width_FixSize: %d \n%s height_FixSize: %d \n"
                        : "\n[%s:%d] \n%s width: %d \n%s height: %d \n",
               kSrc, __LINE__, labelText, int(w), labelText, int(h));
    }
    void LogDocuments() const;

    /* A working buffer released with its pointer value in the log. */
    template <typename T>
    void Release(const char* name, T*& buffer) {
        MCDLOG(2, "\n[%s:%d] Free %s=%d\n", kSrc, __LINE__, name, int(reinterpret_cast<intptr_t>(buffer)));
        // The element type picks the matching free helper at compile time; whatever is neither int
        // nor double is treated as a byte buffer.
        if constexpr (std::is_same_v<T, int>) MCDFreeIntBuffer(&buffer);
        else if constexpr (std::is_same_v<T, double>) MCDFreeDoubleBuffer(&buffer);
        else MCDFreeByteBuffer(&buffer);
    }

    long ThreeByteColour();
    long FixedSize(bool canvasDump = false);
    /* Where the whole-image result is reached from: the marking, the border
     * test, a detection without documents, an empty test area. */
    enum class Whole { Marking, Filled, NoDocument, NoTestArea };
    long WholeImage(Whole from);
    long Build();
    void Geometry();
    bool BandsFit();
    long BandLines300(long k) const;
    long BuildFromBands();
    long Detect(bool& ended);
    long Dispatch();
    long TurnedLoop(bool deskew, MCDTurn turn);
    long WholePageDeskew(const MCDTurn* turn, bool detect = false);
    long WholePageTurned(MCDTurn turn, bool detect = false);
    long TurnFirst(MCDTurn turn);
    long Upright(bool deskew);
    long Detected(const uint8_t* image, Word w, Word h, int angleType, int aoMode);
    long CommonEnd();
};

/* Re-frames every output image on a canvas of the fixed output size,
 * centred across and aligned to the top; the common end also dumps each
 * filled canvas before the image goes onto it. */
long Call::FixedSize(bool canvasDump) {
    // The bit worth 4 in AutoCrop asks for the fixed size. Option 20 leaves here first: it hands
    // out no images, and by this point its boxes have been released.
    if (option == 20 || !(ni->OutImage.AutoCrop & 4)) return 0;
    const unsigned long W = ni->OutImage.ImageWidth, H = ni->OutImage.ImageHeight;
    const int n = *count;
    int fitting = 0;
    // Nothing is done when all images already have the size. If one differs, all of them are
    // re-framed, including those that fit, because the three lists are replaced as a whole.
    for (int k = 0; k < n; ++k) fitting += (*outWidth)[k] == W && (*outHeight)[k] == H;
    if (fitting == n) return 0;
    const int p = cin;
    // The product is formed in 64 bits and held to the same limit as the page in MCDCheckInputs,
    // before a canvas is allocated.
    if (uint64_t(W) * H * uint64_t(p) > UINT32_MAX) return Fail("Memory allocate fail (*(*pOutImage+i)) !");
    uint8_t** images = MCDAlloc<uint8_t*>(uint64_t(n));
    unsigned long* widths = MCDAlloc<unsigned long>(uint64_t(n));
    unsigned long* heights = MCDAlloc<unsigned long>(uint64_t(n));
    // The new lists are local, so Fail cannot reach them; they are freed first, and Fail then
    // releases the old lists and the working buffers.
    const auto unwind = [&](const char* message) {
        MCDFreeBufferList(&images, n);
        MCDFreeBuffer(&widths);
        MCDFreeBuffer(&heights);
        return Fail(message);
    };
    if (!images) return unwind("Memory allocate fail (*pOutImage) !");
    if (!widths) return unwind("Memory allocate fail (pOutWidth) !");
    if (!heights) return unwind("Memory allocate fail (pOutHeight) !");
    for (int k = 0; k < n; ++k) {
        widths[k] = W, heights[k] = H;
        uint8_t* canvas = MCDAlloc<uint8_t>(uint64_t(p) * W * H);
        if (!canvas) return unwind("Memory allocate fail (*(*pOutImage+i)) !");
        images[k] = canvas;
        const auto& o = ni->OutImage;
        // The canvas is filled before the image goes on, so the parts beside and below a smaller
        // image show the background colour of the output record, not the one passed as a
        // parameter.
        Paint(canvas, size_t(W) * H, o.Color.BackgroundColorR, o.Color.BackgroundColorG, o.Color.BackgroundColorB,
              o.Gray.BackgroundColor);
        if (canvasDump) DumpAs(canvas, W, H, "MCD_out_t2.tiff");
        /* The source rectangle: the whole image, or for the background change
         * the box of the first document from the row above it, less its last
         * row and column. */
        const unsigned long iw = (*outWidth)[k];
        long As = 0, Ar = 0, Au = long(iw), At = long((*outHeight)[k]);
        if (option == 1 && c.count > 0) {
            As = c.min_x[0], Ar = c.min_y[0];
            Au = labs(long(c.max_x[0]) - c.min_x[0]), At = labs(long(c.max_y[0]) - c.min_y[0]);
        }
        // The start lies one row above the box; a box at row 0 has no such row and starts at row 0
        // itself.
        const uint8_t* from = (*outImage)[k] + size_t(p) * ((Ar >= 1 ? size_t(Ar - 1) * iw : 0) + size_t(As));
        // Half the difference in width, used in one of two ways. With W 1000, an image 800 wide
        // gives 100 and lands on canvas columns 100 to 899; one 1200 wide also gives 100, and its
        // own columns 100 to 1099 fill the canvas from column 0.
        const long d = labs(long(W) - Au) >> 1;
        long run = Au, to = d;
        if (Au > long(W)) from += size_t(p) * size_t(d), run = long(W), to = 0;
        // An image taller than the canvas loses its lower rows, a shorter one leaves background
        // beneath it.
        const long rows = At < long(H) ? At : long(H);
        for (long y = 0; y < rows; ++y)
            memcpy(canvas + size_t(p) * (size_t(y) * W + size_t(to)), from + size_t(p) * size_t(y) * iw, size_t(p * run));
        LogSize(k, W, H, true);
        Dump(canvas, W, H, k);
    }
    // The old images are the source of the copies above, so they can go only after the loop has
    // finished.
    MCDFreeBufferList(outImage, n);
    MCDFreeBuffer(outWidth);
    MCDFreeBuffer(outHeight);
    *outImage = images, *outWidth = widths, *outHeight = heights;
    Mirrors();
    return 0;
}

/* The engine works on three colour channels: a page of four-byte pixels
 * (mode 8: R, G, B and a fourth byte; mode 16: a leading byte and R, G, B)
 * is taken as the three-byte page of its colour bytes, and every image the
 * call hands out is three-byte colour. */
long Call::ThreeByteColour() {
    const int64_t rows = int64_t(ysize), at = mode == 16 ? 1 : 0;
    // Three bytes a pixel always fit here, because MCDCheckInputs has already held the larger
    // four-byte size to the 32-bit limit.
    threeByte = MCDAlloc<uint8_t>(uint64_t(xsize) * ysize * 3);
    if (!threeByte) return Fail("Memory allocate fail (pSrcImage) !");
#pragma omp parallel for schedule(static)
    for (int64_t y = 0; y < rows; ++y) {
        // Both pointers are worked out anew from the row number, so the threads share no running
        // position.
        const uint8_t* from = src + size_t(y) * xsize * 4 + at;
        uint8_t* to = threeByte + size_t(y) * xsize * 3;
        for (unsigned long x = 0; x < xsize; ++x, from += 4, to += 3) to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
    // The record is copied before it is changed, which keeps the caller's own as it was. Scan mode
    // and output mode change together because later copies count on the two agreeing.
    threeByteRecord = *ni;
    threeByteRecord.InImage.ScanMode = 4;
    threeByteRecord.OutImage.OutMode = 4;
    ni = &threeByteRecord;
    src = threeByte;
    mode = 4;
    cin = cout = 3;
    return 0;
}

/* The whole page as the only document (or its size only for option 20). */
long Call::WholeImage(Whole from) {
    const bool none = from == Whole::NoDocument;
    const char* message = from == Whole::Marking    ? "Return original image(may be not black background)!"
                          : from == Whole::Filled   ? "Return original image(document may be filled all image)! "
                          : none                    ? "Didn't find out any document !"
                                                    : "Return original image(test area does not fit)!";
    *count = 1;
    if (!Ensure(outImage, 1))
        return Fail(from == Whole::Marking ? "Memory allocate fail (pOutImage) ! "
                    : none                 ? "Memory allocate fail (*pOutImage) ! "
                                           : "Memory allocate fail (pOutImage) !");
    if (!Ensure(outWidth, 1)) return Fail(none ? "Memory allocate fail (pOutWidth) ! " : "Memory allocate fail (pOutWidth) !");
    if (!Ensure(outHeight, 1))
        return Fail(none ? "Memory allocate fail (pOutHeight) ! " : "Memory allocate fail (pOutHeight) !");
    (*outImage)[0] = nullptr;
    (*outWidth)[0] = xsize, (*outHeight)[0] = ysize;
    // Option 20 reports a size without pixels: the image entry stays null and the image mirror is
    // not set, while the point and angle lists are made to exist.
    if (option == 20) {
        if (!Ensure(inX, 1)) return Fail("Memory allocate fail (pInXpoint) !");
        if (!Ensure(inY, 1)) return Fail("Memory allocate fail (pInYpoint) !");
        if (!*angles && !Ensure(angles, 1)) return Fail(nullptr);
    } else {
        (*outImage)[0] = MCDAlloc<uint8_t>(uint64_t(xsize) * ysize * uint64_t(cout));
        if (!(*outImage)[0])
            return Fail(none ? "Memory allocate fail (*(*pOutImage)) ! " : "Memory allocate fail (*(*pOutImage)) !");
        // The buffer is sized by cout and filled by cin. The two are equal because MCDCheckInputs
        // refuses differing modes and ThreeByteColour sets both to 3.
        memcpy((*outImage)[0], src, size_t(xsize) * ysize * size_t(cin));
        if (outImageMirror) *outImageMirror = *outImage;
        Dump((*outImage)[0], xsize, ysize, 0);
    }
    if (outWidthMirror) *outWidthMirror = *outWidth;
    if (outHeightMirror) *outHeightMirror = *outHeight;
    MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, message);
    Exit();
    // Must come before ReleaseWorking, since for option 1 it reads the first document's box from
    // the candidates. When it fails it has released everything itself, so its status is simply
    // returned.
    const long r = FixedSize();
    if (r) return r;
    ReleaseWorking();
    // A whole page has no corner or angle to report, so those lists are dropped here; option 20
    // keeps them as part of its result.
    if (option != 20) {
        MCDFreeBuffer2(inX);
        MCDFreeBuffer2(inY);
        MCDFreeBuffer3(angles);
    }
    return 0;
}

/* The 300-dpi geometry: pages above 600 dpi, and band lists above 300 dpi,
 * are reduced to 300 dpi first. */
void Call::Geometry() {
    // Only the horizontal resolution decides. A page at exactly 600 dpi stays as it is, while a
    // band list at 600 dpi is reduced.
    mode300 = bandNum > 0 ? resX > 300 : resX > 600;
    grayW = long(xsize), grayH = long(ysize), grayResX = resX, grayResY = resY;
    if (mode300) {
        // For example a page 9921 pixels wide at 1200 dpi has the ratio 4 and becomes 2481 pixels,
        // 2480.25 rounded up. Detect multiplies by the same ratios to get back to page pixels.
        ratio300X = resX / 300.0, ratio300Y = resY / 300.0;
        grayW = long(std::ceil(xsize / ratio300X)), grayH = long(std::ceil(ysize / ratio300Y));
        grayResX = grayResY = 300;
    }
}

/* A band list must hold the page's rows and nothing beyond them, and leave
 * every band some rows at 300 dpi. */
bool Call::BandsFit() {
    if (!bands) return false;
    // Summed in 64 bits so that large line counts cannot wrap round to a total that happens to
    // equal ysize.
    uint64_t lines = 0;
    for (long k = 0; k < bandNum; ++k) {
        if (!bands[k].pBand || bands[k].dwLines == 0) return false;
        lines += bands[k].dwLines;
    }
    if (lines != ysize) return false;
    // Run here ahead of Build because BandLines300 needs the ratio and the reduced height. Build
    // runs it again and gets the same values.
    Geometry();
    if (!mode300) return true;
    // Rounding up the earlier bands can use up the last one. Bands of 3, 3 and 1 lines at 600 dpi
    // reduce to 2 and 2 lines of a page of 4, which leaves 0 for the last, so the list is refused.
    for (long k = 0; k < bandNum; ++k)
        if (BandLines300(k) <= 0) return false;
    return true;
}

/* The 300-dpi lines of band k: its own lines reduced and rounded up, the
 * last band what is left of the page. */
long Call::BandLines300(long k) const {
    if (k < bandNum - 1) return long(std::ceil(bands[k].dwLines / ratio300Y));
    // Taking the remainder makes the reduced bands add up to exactly grayH, so BuildFromBands
    // fills the gray page without a gap and without writing beyond it.
    long rest = grayH;
    for (long i = 0; i < bandNum - 1; ++i) rest -= BandLines300(i);
    return rest;
}

/* The gray page of a band list, band after band from the top. */
long Call::BuildFromBands() {
    if (!mode300) {
        if (cin == 1) {
            size_t row = 0;
            for (long k = 0; k < bandNum; ++k) {
                memcpy(gray + row * xsize, bands[k].pBand, size_t(xsize) * bands[k].dwLines);
                row += bands[k].dwLines;
            }
        } else {
            // With a positive band count the conversion reads the bands and ignores the page
            // pointer, so null can be passed for it.
            MCDRGBToGray(nullptr, long(xsize), long(ysize), gray, ni, option, bands, bandNum);
        }
        return 0;
    }
    size_t row = 0;
    for (long k = 0; k < bandNum; ++k) {
        const long lines = BandLines300(k);
        // The band's own place in the gray page. A gray band is scaled straight into it, a colour
        // band goes through a temporary buffer first and is converted into it afterwards.
        uint8_t* target = gray + row * size_t(grayW);
        uint8_t* colour = nullptr;
        if (cin > 1) {
            colour = MCDAlloc<uint8_t>(uint64_t(grayW) * uint64_t(lines) * 3);
            if (!colour) {
                MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, "Memory allocate fail (pBand_300dpi[k].pBand) !");
                return Fail(nullptr);
            }
        }
        uint8_t* out = cin > 1 ? colour : target;
        const int32_t r = ImvaScaleImage(bands[k].pBand, uint32_t(xsize), int32_t(bands[k].dwLines),
                                         int32_t(xsize * size_t(cin)), uint32_t(mode), &out, uint32_t(grayW),
                                         int32_t(lines), int32_t(grayW * (cin > 1 ? 3 : 1)), cin > 1 ? 4 : 2, 8 * cin, 3);
        // The scaled band is wrapped as a list of one entry whose line count is the reduced one,
        // and read with the record for three-byte pixels.
        if (r == 0 && cin > 1) {
            MULTIBANDIMAGE one{};
            one.pBand = colour;
            one.dwLines = uint32_t(lines);
            const NIDATA scaled = ScaledColour();
            MCDRGBToGray(nullptr, grayW, lines, target, &scaled, option, &one, 1);
        }
        // Freed before the status is examined, because the release below does not know this local
        // buffer.
        MCDFreeByteBuffer(&colour);
        // The scaler's own status is handed on unchanged, which is why the release is written out
        // here and not left to Fail, whose result is the out-of-memory status.
        if (r != 0) {
            Exit();
            ReleaseWorking();
            ReleaseOutputs();
            return r;
        }
        row += size_t(lines);
    }
    return 0;
}

/* The gray page, the detection image and the test area. */
long Call::Build() {
    if (src) DumpAs(src, xsize, ysize, "MCD_in_raw_image.tif");
    Geometry();
    // A band list takes precedence for detection even when a page is given as well; the output
    // images are still cut from the page.
    if (bandNum > 0) {
        gray = MCDAlloc<uint8_t>(uint64_t(grayW) * uint64_t(grayH));
        if (!gray) return Fail("Memory allocate fail (gray_image) !");
        memory += grayW * grayH;
        const long r = BuildFromBands();
        if (r) return r;
    } else if (cin == 1 && !mode300) {
        // A gray page that needs no reduction is used in place. The cast removes const only to fit
        // the field: gray has to be treated as read-only in this case, and grayIsInput keeps it
        // from being freed.
        gray = const_cast<uint8_t*>(src);
        grayIsInput = true;
    } else {
        gray = MCDAlloc<uint8_t>(uint64_t(grayW) * uint64_t(grayH));
        if (!gray) return Fail("Memory allocate fail (gray_image) !");
        memory += grayW * grayH;
        if (cin == 1) {
            // The target is already allocated, so the scaler fills it and does not allocate its
            // own. The memory counter is null because the bytes were added above.
            MCDScaleImage_300dpi(src, long(xsize), long(ysize), resX, resY, &gray, grayW, grayH, ratio300X, ratio300Y,
                                 nullptr);
        } else if (!mode300) {
            MCDRGBToGray(src, long(xsize), long(ysize), gray, ni, option, nullptr, 0);
        } else {
            uint8_t* colour = MCDAlloc<uint8_t>(uint64_t(grayW) * uint64_t(grayH) * 3);
            if (!colour) return Fail("Memory allocate fail (color_image_300dpi) !");
            const int32_t r = ImvaScaleImage(src, uint32_t(xsize), int32_t(ysize), int32_t(xsize * size_t(cin)),
                                             uint32_t(mode), &colour, uint32_t(grayW), int32_t(grayH),
                                             int32_t(grayW * 3), 4, 8 * cin, 3);
            if (r != 0) {
                MCDFreeByteBuffer(&colour);
                Exit();
                ReleaseWorking();
                ReleaseOutputs();
                return r;
            }
            const NIDATA scaled = ScaledColour();
            // The reduced page is converted with the adjusted record. The page's own record could
            // still describe another pixel layout than the three bytes the scaler was asked for.
            MCDRGBToGray(colour, grayW, grayH, gray, &scaled, option, nullptr, 0);
            MCDFreeByteBuffer(&colour);
        }
    }
    MCDLOG(2, "\n[%s:%d] \ngray_width =  %d\ngray_height =  %d\n", kSrc, __LINE__, int(xsize), int(ysize));
    if (MCDDumpImages()) {
        /* A band list's gray page under the name of how it was made, then
         * every gray page under the name of its resolution. */
        const char* banded = bandNum <= 0 ? nullptr
                             : !mode300   ? (cin == 1 ? "MCD_gray_image_MB.tif" : nullptr)
                             : cin == 1   ? "MCD_gray_image_300dpi_Scale.tif"
                                          : "MCD_color_image_300dpi_Scale.tif";
        if (banded)
            MDBG_IMG(0, gray, int32_t(grayW), int32_t(grayH), int32_t(grayW), kImgGray, grayResX, grayResY, banded);
        MDBG_IMG(0, gray, int32_t(grayW), int32_t(grayH), int32_t(grayW), kImgGray, grayResX, grayResY,
                 mode300 ? "MCD_gray_image_300dpi.tif" : "MCD_gray_image.tif");
    }
    // Brings the gray page down to 100 dpi and leaves one at or below 100 dpi at its size. A width
    // of 2480 at 300 dpi gives the ratio 3 and 827 pixels, 826.67 rounded up. The scale buffer is
    // still null here, so it is allocated inside.
    if (MCDScaleImage(gray, grayW, grayH, grayResX, grayResY, &scale, &scaleW, &scaleH, &scaleRatioX, &scaleRatioY,
                      &memory))
        return Fail("Memory allocate fail (scale_image) !");
    MCDLOG(2, "\n[%s:%d] \nscale_Width:  %d\nscale_Height: %d\nScaleRatio_X: %f\nScaleRatio_Y: %f\n", kSrc, __LINE__,
           int(scaleW), int(scaleH), scaleRatioX, scaleRatioY);
    /* Without margins the whole detection image is the test area. */
    const long r = MCDReduceTestArea(scale, scaleW, scaleH, &testArea, &reduceW, &reduceH, grayResX, grayResY,
                                     up / scaleRatioY, down / scaleRatioY, left / scaleRatioX, right / scaleRatioX,
                                     &marginL, &marginT, &marginR, &marginB);
    if (r == kMcdNoMemory) return Fail("Memory allocate fail (Reduce_image) !");
    MCDLOG(2, "\n[%s:%d] \nReduce_width: %d\nReduce_height: %d\n", kSrc, __LINE__, int(reduceW), int(reduceH));
    /* -1: the margins leave no test area. Margins that pass the fit check on
     * their truncated lengths can still round to an empty one (0 or below),
     * which has no pixels to search either. */
    return r == 0 && (reduceW <= 0 || reduceH <= 0) ? -1 : r;
}

/* Marking, the border test, dilation, erosion and boundary following. */
long Call::Detect(bool& ended) {
    // Tells the caller whether a result has already been finished here. A status of 0 alone cannot
    // say that, since a whole-page result returns 0 as well.
    ended = false;
    // The test area plus a frame one pixel wide on each side, the size of the marking, erosion and
    // label images.
    const size_t framed = size_t(reduceW + 2) * size_t(reduceH + 2);
    mark = MCDAlloc<uint8_t>(framed);
    if (!mark) return Fail("Memory allocate fail (Mark_background_image) ! ");
    // Has to stay the same condition as the one in MCDRGBToGray. There it makes each pixel its
    // darkest channel, and the marking below counts on documents being dark on a light ground.
    const bool light = option == 20 && ni->InImage.BackgroundColor >= 200;
    const bool idCard = option == 20 && ((isAutoCrop & 128) || isIdCard == 1);
    long marked = 0;
    if (light) {
        // Kept for boundary following, which receives it as mark_threshold; it must equal the
        // constant in the loop below. A pixel of 109 is marked 255 as document, one of 110 becomes
        // 0.
        threshold = 110;
#pragma omp parallel for schedule(static)
        for (long r = 0; r < reduceH; ++r)
            for (long x = 0; x < reduceW; ++x)
                mark[size_t(r + 1) * size_t(reduceW + 2) + size_t(x + 1)] = testArea[r * reduceW + x] < 110 ? 255 : 0;
    } else {
        marked = MCDMarkBackground(testArea, reduceW, reduceH, mark, int(debug), idCard ? 1 : 0, &threshold, ni,
                                   &bgUpper, &bgLower, 0);
    }
    MCDLOG(2, "\n[%s:%d] \nMarkBackReturn_value: %d\n", kSrc, __LINE__, int(marked));
    // A nonzero result means that the background could not be marked, so the search ends with the
    // whole page as the one document.
    if (marked != 0) {
        ended = true;
        return WholeImage(Whole::Marking);
    }
    MCDLOG(2, "\n[%s:%d] \nMarkBack_W: %d\nMarkBack_H: %d\n", kSrc, __LINE__, int(reduceW + 2), int(reduceH + 2));
    if (MCDDocumentsFillTestArea(mark, reduceW, reduceH)) {
        ended = true;
        return WholeImage(Whole::Filled);
    }

    erosion = MCDAlloc<uint8_t>(framed);
    label = MCDAlloc<uint8_t>(framed);
    if (!erosion || !label) return Fail("Memory allocate fail (Erosion_image) ! ");
    // Dilation followed by erosion closes small gaps in the marked areas while largely giving them
    // back their size. The label image lends its memory for the step in between.
    MCDDilation(mark, reduceW + 2, reduceH + 2, label);
    MCDErosion(label, reduceW + 2, reduceH + 2, erosion);
    // Wipes the dilated picture, so that boundary following starts from an empty label image.
    memset(label, 0, framed);

    // The inputs borrow this call's buffers. They stay allocated until boundary following has
    // returned and are released after that.
    MCDBoundaryInputs in;
    in.erosion = erosion;
    in.label_width = int(reduceW + 2), in.label_height = int(reduceH + 2);
    in.label_image = label;
    in.ratio_x = scaleRatioX, in.ratio_y = scaleRatioY;
    in.option = option;
    in.margin_left = marginL, in.margin_top = marginT, in.margin_right = marginR, in.margin_bottom = marginB;
    in.resolution_x = grayResX, in.resolution_y = grayResY;
    in.between_two_doc_dist_mm = docDist;
    // The gray page is passed in its own size, so the coordinates that come back refer to it and
    // not to the smaller detection image.
    in.gray = gray, in.xsize = int(grayW), in.ysize = int(grayH);
    in.memory = &memory, in.max_memory = &maxMemory;
    in.debug = debug;
    in.background_in = backgroundIn;
    // Without the bit worth 128 this is 1. With it the bit worth 32 decides: 160 gives (160 >> 5)
    // & 1 = 1, while 128 gives 0.
    in.single_doc = uint8_t((isAutoCrop & 128) ? ((isAutoCrop >> 5) & 1) : 1);
    in.scale_image = scale, in.scale_width = int(scaleW), in.scale_height = int(scaleH);
    in.adj_top = adjTop, in.adj_bottom = adjBottom, in.adj_left = adjLeft, in.adj_right = adjRight;
    in.id_card_flag = idCard ? 1 : 0;
    in.mark_threshold = threshold;
    in.is_id_card = isIdCard;
    in.ni = ni;
    in.bg_upper = bgUpper, in.bg_lower = bgLower;
    in.mode300 = mode300 ? 1 : 0;
    in.ratio300_x = ratio300X, in.ratio300_y = ratio300Y;
    const int r = light ? MCDBoundaryFollowingAlgorithm_ForWhiteBackground(in, c)
                        : MCDBoundaryFollowingAlgorithm(in, c);
    MCDFreeByteBuffer(&scale);
    if (r == kMcdNoMemory) {
        ended = true;
        return Fail(nullptr);
    }
    *count = c.count;
    // Results found on the 300-dpi page are taken back to page pixels before anything cuts with
    // them, because Dispatch reads the full-size page. Fractions are dropped: at 800 dpi the ratio
    // is 2.667 and position 101 becomes 269.
    if (mode300) {
        for (int k = 0; k < c.count; ++k) {
            c.min_x[k] = int(c.min_x[k] * ratio300X), c.max_x[k] = int(c.max_x[k] * ratio300X);
            c.str_x[k] = int(c.str_x[k] * ratio300X), c.end_x[k] = int(c.end_x[k] * ratio300X);
            c.min_y[k] = int(c.min_y[k] * ratio300Y), c.max_y[k] = int(c.max_y[k] * ratio300Y);
            c.str_y[k] = int(c.str_y[k] * ratio300Y), c.end_y[k] = int(c.end_y[k] * ratio300Y);
            // The corners are stored as doubles, but lose their fraction here like the box values.
            for (int i = 0; i < 4; ++i)
                c.point_x[4 * k + i] = double(int(c.point_x[4 * k + i] * ratio300X)),
                c.point_y[4 * k + i] = double(int(c.point_y[4 * k + i] * ratio300Y));
        }
    }
    MCDLOG(2,
           "\n[%s:%d] \nBoundary_return_value: %d\nBoundary_parameter: DocOutNumber =  %d\nlabel_width =  %d\n"
           "label_height =  %d\n",
           kSrc, __LINE__, r, c.count, int(reduceW + 2), int(reduceH + 2));
    if (debug != 0) LogDocuments();
    if (MCDDumpImages())
        MDBG_IMG(0, label, int32_t(reduceW + 2), int32_t(reduceH + 2), int32_t(reduceW + 2), kImgGray,
                 resX >= 100 ? 100 : resX, resX >= 100 ? 100 : resY, "MCD_label_image.tif");
    // The buffers that detection alone needed are released now, before Dispatch allocates the
    // output images. The release at the end meets their cleared pointers.
    MCDFreeByteBuffer(&mark);
    MCDFreeByteBuffer(&erosion);
    if (!grayIsInput) MCDFreeByteBuffer(&gray);
    // Status 1 stands for a search that found no document, and the whole page is handed out
    // instead.
    if (r == 1) {
        ended = true;
        return WholeImage(Whole::NoDocument);
    }
    /* A caller's own angle list is left as it is. */
    if (c.count >= 1 && !*angles) {
        if (!Ensure(angles, uint64_t(c.count))) return Fail(nullptr);
        for (int k = 0; k < c.count; ++k) (*angles)[k] = float(c.theta[k] * 180 / 3.141592653589793);
    }
    // The values 1 and 33 limit the result to the first document. This comes after the angles, so
    // the angle list still covers all candidates, while Dispatch takes its number of documents
    // from *count.
    if ((isAutoCrop & ~32) == 1) *count = 1;
    return 0;
}

/* Each document's box, corners, frame and lines as boundary following left them. */
void Call::LogDocuments() const {
    for (int k = 0; k < c.count; ++k) {
        MCDLOG(2,
               "\n[%s:%d] \nBoundary_parameter: min_x[%d] =  %d\nBoundary_parameter: max_x[%d] =  %d\n"
               "Boundary_parameter: min_y[%d] =  %d\nBoundary_parameter: max_y[%d] =  %d\n",
               kSrc, __LINE__, k, c.min_x[k], k, c.max_x[k], k, c.min_y[k], k, c.max_y[k]);
        MCDLOG(2, "\n[%s:%d] \nBoundary_parameter: point_x[%d] =  %f\nBoundary_parameter: point_y[%d] =  %f\n", kSrc,
               __LINE__, k, c.point_x[k], k, c.point_y[k]);
        MCDLOG(2,
               "\n[%s:%d] \nBoundary_parameter: str_x[%d] =  %d\nBoundary_parameter: str_y[%d] =  %d\n"
               "Boundary_parameter: end_x[%d] =  %d\nBoundary_parameter: end_y[%d] =  %d\n",
               kSrc, __LINE__, k, c.str_x[k], k, c.str_y[k], k, c.end_x[k], k, c.end_y[k]);
        MCDLOG(2,
               "\n[%s:%d] \nBoundary_parameter: angle[%d] =  %f\nBoundary_parameter: slope[%d] =  %f\n"
               "Boundary_parameter: intercept[%d] =  %f\n",
               kSrc, __LINE__, k, c.theta[k], k, c.slope[k], k, c.intercept[k]);
    }
}

long Call::CommonEnd() {
    MCDLOG(1, "\n[%s:%d] \nmax_memory_size: %d bytes\n", kSrc, __LINE__, int(maxMemory));
    // Runs ahead of ReleaseWorking because re-framing for option 1 still needs the first
    // document's box. On failure it has already released everything.
    const long r = FixedSize(true);
    if (r) return r;
    ReleaseWorking();
    MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, "Success!");
    Exit();
    return 0;
}

/* Every document cut (deskewed or not) and turned by the option's turn. */
long Call::TurnedLoop(bool deskew, MCDTurn turn) {
    const int n = *count;
    uint8_t** temp = MCDAlloc<uint8_t*>(uint64_t(n));
    unsigned long* tempW = MCDAlloc<unsigned long>(uint64_t(n));
    unsigned long* tempH = MCDAlloc<unsigned long>(uint64_t(n));
    // The intermediate lists are local, so they are freed here before Fail releases what the call
    // itself holds.
    const auto unwind = [&](const char* message) {
        MCDFreeBufferList(&temp, n);
        MCDFreeBuffer(&tempW);
        MCDFreeBuffer(&tempH);
        return Fail(message);
    };
    if (!temp || !tempW || !tempH) return unwind("Memory allocate fail");
    if (!Ensure(outImage, uint64_t(n))) return unwind("Memory allocate fail (*pOutImage) !");
    if (!Ensure(outWidth, uint64_t(n))) return unwind("Memory allocate fail (pOutWidth) !");
    if (!Ensure(outHeight, uint64_t(n))) return unwind("Memory allocate fail (pOutHeight) !");
    // Counts every turn but the half turn as a quarter turn, so None must not be passed in.
    // Dispatch passes the two quarter turns or the half turn.
    const bool quarter = turn != MCDTurn::Half;
    for (int k = 0; k < n; ++k) {
        (*outImage)[k] = nullptr;
        // The deskew frame ends one past its last pixel, while the box includes its last pixel. A
        // frame from 10 to 110 and a box from 10 to 109 are both 100 wide, and the crop below is
        // given the box end plus one.
        const Word w = deskew ? Word(c.end_x[k] - c.str_x[k]) : Word(c.max_x[k] - c.min_x[k] + 1);
        const Word h = deskew ? Word(c.end_y[k] - c.str_y[k]) : Word(c.max_y[k] - c.min_y[k] + 1);
        uint8_t* cut = MCDAlloc<uint8_t>(uint64_t(cin) * w * h);
        uint8_t* turned = MCDAlloc<uint8_t>(uint64_t(cin) * w * h);
        // Both pointers go into their lists before the test, so if just one allocation succeeded
        // the unwinding finds and frees it.
        temp[k] = cut, (*outImage)[k] = turned;
        if (!cut || !turned) return unwind("Memory allocate fail (*(*pOutImage+i)) !");
        if (deskew)
            MCDDeskew(src, xsize, ysize, c.str_x[k], c.str_y[k], c.end_x[k], c.end_y[k], n, c.theta[k], cut, k, cin,
                      backR, backG, backB, backGray, ni);
        else
            MCDCropOnly(src, xsize, ysize, c.min_x[k], c.min_y[k], c.max_x[k] + 1, c.max_y[k] + 1, n, cut, k, cin);
        LogSize(k, w, h);
        MCDTurnImage(cut, long(w), long(h), cin, turn, turned);
        (*outWidth)[k] = quarter ? h : w;
        (*outHeight)[k] = quarter ? w : h;
    }
    MCDFreeBufferList(&temp, n);
    MCDFreeBuffer(&tempW);
    MCDFreeBuffer(&tempH);
    Mirrors();
    return CommonEnd();
}

/* One document: the whole page deskewed in a frame that holds the turned
 * page, or copied unchanged when the angle is exactly 0. */
long Call::WholePageDeskew(const MCDTurn* turn, bool detect) {
    *count = 1;
    const double theta = c.theta[0];
    if (theta == 0.0) {
        if (!Ensure(outImage, 1)) return Fail("Memory allocate fail (*pOutImage) !");
        if (!Ensure(outWidth, 1)) return Fail("Memory allocate fail (pOutWidth) !");
        if (!Ensure(outHeight, 1)) return Fail("Memory allocate fail (pOutHeight) !");
        (*outWidth)[0] = xsize, (*outHeight)[0] = ysize;
        (*outImage)[0] = MCDAlloc<uint8_t>(uint64_t(xsize) * ysize * uint64_t(cout));
        if (!(*outImage)[0]) return Fail("Memory allocate fail (*(*pOutImage)) ! ");
        memcpy((*outImage)[0], src, size_t(xsize) * ysize * size_t(cout));
        Dump((*outImage)[0], xsize, ysize, 0);
        Mirrors();
        const long r = FixedSize();
        if (r) return r;
        // This way out does not pass through CommonEnd. It drops the point lists itself and leaves
        // the angle list to the caller.
        ReleaseWorking();
        MCDFreeBuffer2(inX);
        MCDFreeBuffer2(inY);
        MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, "Success (Single doc. deskew only & angle=0) ! ");
        Exit();
        return 0;
    }
    /* Option 3 names the buffer; the turned and upright paths do not. */
    const bool named = !turn && !detect;
    if (!Ensure(outImage, 1)) return Fail(named ? "Memory allocate fail (pOutImage) !" : "Memory allocate fail");
    if (!Ensure(outWidth, 1)) return Fail(named ? "Memory allocate fail (pOutWidth) !" : "Memory allocate fail");
    if (!Ensure(outHeight, 1)) return Fail(named ? "Memory allocate fail (pOutHeight) !" : "Memory allocate fail");
    (*outImage)[0] = nullptr;
    // Gives a frame large enough for the turned page, with offsets of 0 or below that say how far
    // the turned corners reach left of and above the origin.
    const MCDFrame f = MCDRotatedFrame(xsize, ysize, theta);
    const Word outW = f.width, outH = f.height;
    const int offX = f.offX, offY = f.offY;
    (*outWidth)[0] = outW, (*outHeight)[0] = outH;
    uint8_t* frame = MCDAlloc<uint8_t>(uint64_t(outW) * outH * uint64_t(cout));
    (*outImage)[0] = frame;
    if (!frame) return Fail(named ? "Memory allocate fail (*(*pOutImage)) !" : "Memory allocate fail");
    /* On a gray page the three colour values fill the frame where they agree. */
    if (backR == backG && backG == backB) memset(frame, backR, size_t(outW) * outH * size_t(cout));
    else Paint(frame, size_t(outW) * outH, backR, backG, backB, backGray);
    MCDDeskewOnly(src, xsize, ysize, 0, 0, int(outW), int(outH), theta, frame, cin, offX, offY, ni);
    LogSize(0, outW, outH);
    // Detection takes precedence over a fixed turn. It looks at the frame that has just been
    // deskewed, so the skew has not to be taken off the angle as it is in Upright.
    if (detect) {
        const long r = TurnFirst(ClassTurn(Detected(frame, outW, outH, 0, ni->OutImage.AO.AOMode)));
        if (r) return r;
    } else if (turn) {
        const long r = TurnFirst(*turn);
        if (r) return r;
    } else {
        Dump(frame, outW, outH, 0);
    }
    Mirrors();
    return CommonEnd();
}

/* The one output image turned in place of itself. */
long Call::TurnFirst(MCDTurn turn) {
    const Word w = (*outWidth)[0], h = (*outHeight)[0];
    uint8_t* turned = MCDAlloc<uint8_t>(uint64_t(cin) * w * h);
    if (!turned) return Fail("Memory allocate fail");
    // The turn moves pixels to new places and needs a second buffer; the old image is freed only
    // after it has been read.
    MCDTurnImage((*outImage)[0], long(w), long(h), cin, turn, turned);
    MCDFreeByteBuffer(&(*outImage)[0]);
    (*outImage)[0] = turned;
    if (turn != MCDTurn::Half) (*outWidth)[0] = h, (*outHeight)[0] = w;
    return 0;
}

/* One document: the whole page, neither cropped nor deskewed, turned. */
long Call::WholePageTurned(MCDTurn turn, bool detect) {
    *count = 1;
    if (!Ensure(outImage, 1)) return Fail("Memory allocate fail");
    if (!Ensure(outWidth, 1)) return Fail("Memory allocate fail");
    if (!Ensure(outHeight, 1)) return Fail("Memory allocate fail");
    (*outWidth)[0] = xsize, (*outHeight)[0] = ysize;
    (*outImage)[0] = MCDAlloc<uint8_t>(uint64_t(xsize) * ysize * uint64_t(cout));
    if (!(*outImage)[0]) return Fail("Memory allocate fail");
    memcpy((*outImage)[0], src, size_t(xsize) * ysize * size_t(cin));
    // The turn passed in is a placeholder when detection is asked for, and is replaced by the
    // class of the detected angle.
    if (detect) turn = ClassTurn(Detected((*outImage)[0], xsize, ysize, 0, ni->OutImage.AO.AOMode));
    const long r = TurnFirst(turn);
    if (r) return r;
    Mirrors();
    return CommonEnd();
}

/* The text orientation of an image in 1/128 degree from the orientation
 * engine, 0 without one. */
long Call::Detected(const uint8_t* image, Word w, Word h, int angleType, int aoMode) {
    int64_t angle = 0;
    // The engine is an entry stored by the initialisation. Without one a warning is logged and the
    // angle is 0, which ClassTurn maps to None.
    const MCDDetectAngleFunction detect = MCDGetDetectAngle();
    if (!detect) {
        MCDLOG(1, "%s", "\n => Warning! Not found DetectAngle(). Not support AutoOrientation.\n");
        return 0;
    }
    // Mode 2 gives 8 bits and mode 4 gives 24. The formula holds for these two modes alone, and
    // four-byte pages have become mode 4 before they get here.
    const int bits = uint8_t(8 * (mode - 1));
    MCDLOG(1, "\n => start Detect Angle\n  bitsPerPixel=%d\n  iWidth=%d  iHeight=%d\n  BytesPerLine=%d\n  XRes=%d\n", bits,
           int(w), int(h), int(w) * cin, resX);
    const auto& ao = ni->OutImage.AO;
    detect(image, &angle, uint8_t(bits), int64_t(w), int64_t(h), int64_t(w) * cin, resX, nullptr, nullptr, angleType,
           aoMode, ao.AreaLeft, ao.AreaTop, ao.AreaRight, ao.AreaBottom);
    // The factor is 1/128, so an angle of 11520 is logged as 90 degrees.
    MCDLOG(1, "\n => stop Detect Angle(success)  Ouput Angle=%f\n", double(angle) * 0.0078125);
    return long(angle);
}

// Maps an angle in 1/128 degree to a turn. Each range is one degree wide: 11520 to 11647 covers 90
// up to just below 91 degrees, and the others start at 270 and 180. An angle outside them, such as
// 11648 for 91 degrees, gives None.
MCDTurn ClassTurn(long o) {
    if (o >= 11520 && o <= 11647) return MCDTurn::QuarterCounterClockwise;
    if (o >= 34560 && o <= 34687) return MCDTurn::QuarterClockwise;
    if (o >= 23040 && o <= 23167) return MCDTurn::Half;
    return MCDTurn::None;
}

/* Every document turned upright by its text: deskewed and turned by the
 * detected angle less the skew (options 4 and 6), or cropped and turned by
 * the quarter-turn class (options 5 and 7). */
long Call::Upright(bool deskew) {
    const int n = *count;
    if (!Ensure(outImage, uint64_t(n))) return Fail("Memory allocate fail");
    if (!Ensure(outWidth, uint64_t(n))) return Fail("Memory allocate fail");
    if (!Ensure(outHeight, uint64_t(n))) return Fail("Memory allocate fail");
    // Four and three inches in pixels, both taken from the horizontal resolution: 1200 and 900 at
    // 300 dpi.
    const int T4 = int(resX * 4), T3 = int(resX * 3);
    for (int k = 0; k < n; ++k) {
        (*outImage)[k] = nullptr;
        const Word bw = Word(c.max_x[k] - c.min_x[k] + 1), bh = Word(c.max_y[k] - c.min_y[k] + 1);
        uint8_t* crop = MCDAlloc<uint8_t>(uint64_t(cin) * bw * bh);
        if (!crop) return Fail("Memory allocate fail");
        MCDCropOnly(src, xsize, ysize, c.min_x[k], c.min_y[k], c.max_x[k] + 1, c.max_y[k] + 1, n, crop, k, cin);
        LogSize(k, bw, bh);
        long o;
        if (deskew) {
            if (MCDGetDetectAngle()) DumpAs(crop, bw, bh, "CropOnly.tif");
            const int dx = std::abs(c.end_x[k] - c.str_x[k]), dy = std::abs(c.end_y[k] - c.str_y[k]);
            // A document smaller than 4 by 3 inches, lying either way, is examined in mode 6, a
            // larger one in the record's own mode. At 300 dpi a frame of 1000 by 600 pixels counts
            // as small.
            const int aoMode = ((dx < T4 && dy < T3) || (dx < T3 && dy < T4)) ? 6 : ni->OutImage.AO.AOMode;
            o = Detected(crop, bw, bh, 1, aoMode);
        } else {
            o = Detected(crop, bw, bh, 0, ni->OutImage.AO.AOMode);
        }
        uint8_t* image = crop;
        Word w = bw, h = bh;
        MCDTurn turn = ClassTurn(o);
        if (deskew) {
            w = Word(c.end_x[k] - c.str_x[k]), h = Word(c.end_y[k] - c.str_y[k]);
            image = MCDAlloc<uint8_t>(uint64_t(cin) * w * h);
            // The crop has served its purpose once the angle is known. It is freed before the new
            // buffer is tested, so a failure does not leave it behind.
            MCDFreeByteBuffer(&crop);
            if (!image) return Fail("Memory allocate fail");
            MCDDeskew(src, xsize, ysize, c.str_x[k], c.str_y[k], c.end_x[k], c.end_y[k], n, c.theta[k], image, k, cin,
                      backR, backG, backB, backGray, ni);
            LogSize(k, w, h);
            // The angle was measured on the crop, which still has its skew, so the skew is taken
            // off in degrees. With 11776, which is 92 degrees, and a skew of 0.0349 radians, about
            // 2 degrees, the result is 90.
            const int a = int(o / 128 - c.theta[k] * 180 / 3.14159265);
            // Takes the nearest quarter, unlike the narrow ranges of ClassTurn: 46 to 134 counts
            // as 90, 136 to 224 as 180 and 226 to 314 as 270. The halfway values 45, 135, 225 and
            // 315 match none of them and give no turn.
            turn = std::abs(a - 90) < 45    ? MCDTurn::QuarterCounterClockwise
                   : std::abs(a - 270) < 45 ? MCDTurn::QuarterClockwise
                   : std::abs(a - 180) < 45 ? MCDTurn::Half
                                            : MCDTurn::None;
        }
        (*outImage)[k] = image;
        (*outWidth)[k] = w, (*outHeight)[k] = h;
        // The upright image is already in the output list at this point, so Fail can free it if
        // this allocation does not succeed.
        uint8_t* turned = MCDAlloc<uint8_t>(uint64_t(cin) * w * h);
        if (!turned) return Fail("Memory allocate fail");
        MCDTurnImage(image, long(w), long(h), cin, turn, turned);
        MCDFreeByteBuffer(&(*outImage)[k]);
        (*outImage)[k] = turned;
        // Only quarter turns exchange width and height; after a half turn or no turn the stored
        // size already fits.
        if (turn == MCDTurn::QuarterClockwise || turn == MCDTurn::QuarterCounterClockwise)
            (*outWidth)[k] = h, (*outHeight)[k] = w;
    }
    Mirrors();
    return CommonEnd();
}

long Call::Dispatch() {
    const int n = *count;
    /* Option 3 with two or more documents is option 0. */
    const int block = option == 3 && n >= 2 ? 0 : option;
    switch (block) {
        case 0:
        case 2: {
            const bool crop = block == 2;
            if (!Ensure(outImage, uint64_t(n)))
                return Fail(crop ? "Memory allocate fail (pOutImage) !" : "Memory allocate fail (*pOutImage) !");
            if (!Ensure(outWidth, uint64_t(n))) return Fail("Memory allocate fail (pOutWidth) !");
            if (!Ensure(outHeight, uint64_t(n))) return Fail("Memory allocate fail (pOutHeight) !");
            for (int k = 0; k < n; ++k) {
                (*outImage)[k] = nullptr;
                const unsigned long w = crop ? Word(c.max_x[k] - c.min_x[k] + 1)
                                             : Word(c.end_x[k] - c.str_x[k]);
                const unsigned long h = crop ? Word(c.max_y[k] - c.min_y[k] + 1)
                                             : Word(c.end_y[k] - c.str_y[k]);
                (*outWidth)[k] = w, (*outHeight)[k] = h;
                (*outImage)[k] = MCDAlloc<uint8_t>(uint64_t(cin) * w * h);
                if (!(*outImage)[k]) return Fail("Memory allocate fail (*(*pOutImage+i)) !");
                // Crops are made right away. For option 0 the loop just allocates, because the
                // deskewing below takes the complete list of images in one call.
                if (crop)
                    MCDCropOnly(src, xsize, ysize, c.min_x[k], c.min_y[k], c.max_x[k] + 1, c.max_y[k] + 1, n,
                                (*outImage)[k], k, cin);
            }
            /* Every document deskewed in one pass over the threads. */
            if (!crop && n > 0) {
                const int r = MCDDeskewDocuments(src, xsize, ysize, n, c.str_x, c.str_y, c.end_x, c.end_y, c.theta,
                                                 *outImage, cin, backR, backG, backB, backGray, ni);
                // Fail is called for its releasing; its return value is dropped so that the caller
                // gets the status of the deskewing itself.
                if (r) {
                    Fail(nullptr);
                    return r;
                }
            }
            for (int k = 0; k < n; ++k) {
                LogSize(k, (*outWidth)[k], (*outHeight)[k]);
                Dump((*outImage)[k], (*outWidth)[k], (*outHeight)[k], k);
            }
            Mirrors();
            return CommonEnd();
        }
        case 1: {
            /* Only the page is handed out. */
            *count = 1;
            if (!Ensure(outImage, 1)) return Fail("Memory allocate fail (*pOutImage) !");
            if (!Ensure(outWidth, 1)) return Fail("Memory allocate fail (pOutWidth) !");
            if (!Ensure(outHeight, 1)) return Fail("Memory allocate fail (pOutHeight) !");
            (*outWidth)[0] = xsize, (*outHeight)[0] = ysize;
            uint8_t* page = MCDAlloc<uint8_t>(uint64_t(xsize) * ysize * uint64_t(cout));
            (*outImage)[0] = page;
            if (!page) return Fail("Memory allocate fail (*(*pOutImage)) !");
            Paint(page, size_t(xsize) * ysize, backR, backG, backB, backGray);
            // Every found document goes onto the one painted page. n was read before *count was
            // set to 1, so it still holds the number of documents.
            for (int k = 0; k < n; ++k)
                MCDChangeBackground(src, xsize, ysize, c.str_x[k], c.str_y[k], c.end_x[k], c.end_y[k], n, c.theta[k],
                                    page, k, cin);
            LogSize(0, xsize, ysize);
            Dump(page, xsize, ysize, 0);
            Mirrors();
            return CommonEnd();
        }
        case 3:
            return WholePageDeskew(nullptr);
        // Even options deskew the documents and odd ones only crop them; the group gives the turn:
        // 8 and 9 counter-clockwise, 12 and 13 clockwise, 16 and 17 half.
        case 8: case 9: case 12: case 13: case 16: case 17: {
            const MCDTurn turn = option < 12 ? MCDTurn::QuarterCounterClockwise
                                 : option < 16 ? MCDTurn::QuarterClockwise : MCDTurn::Half;
            return TurnedLoop(option % 2 == 0, turn);
        }
        case 20: {
            MCDLOG(kMcdTiming, "\n[%s:%d] option=20 in\n", kSrc, __LINE__);
            // Option 20 needs nothing but the corners and the frames from here on, so the rest is
            // released before the result lists are allocated.
            Release("area_color", c.area_color), Release("label_image", label), Release("scale_image", scale);
            Release("angle", c.theta), Release("intercept", c.intercept), Release("slope", c.slope);
            Release("max_x", c.max_x), Release("max_y", c.max_y), Release("min_x", c.min_x), Release("min_y", c.min_y);
            // A one-channel gray pointer may be the caller's own page and is left alone. Detect
            // has already freed gray where it was a buffer of this call.
            if (cin > 1) Release("gray_image", gray);
            Release("Mark_background_image", mark), Release("Erosion_image", erosion);
            if (!Ensure(outWidth, uint64_t(n))) return Fail("Memory allocate fail (pOutWidth) !");
            if (!Ensure(outHeight, uint64_t(n))) return Fail("Memory allocate fail (pOutHeight) !");
            if (!Ensure(inX, uint64_t(n))) return Fail("Memory allocate fail (pInXpoint) !");
            if (!Ensure(inY, uint64_t(n))) return Fail("Memory allocate fail (pInYpoint) !");
            MCDLOG(1, "\n[%s:%d] (*DocOutNumber)=%d\n", kSrc, __LINE__, n);
            // Reports the size of the deskew frame and the first of the four corners of each
            // document, with the fraction dropped. The frames and corners can be released only
            // after this loop.
            for (int k = 0; k < n; ++k) {
                (*outWidth)[k] = Word(long(c.end_x[k] - c.str_x[k]));
                (*outHeight)[k] = Word(long(c.end_y[k] - c.str_y[k]));
                (*inX)[k] = long(c.point_x[4 * k]);
                (*inY)[k] = long(c.point_y[4 * k]);
            }
            Release("point_x", c.point_x), Release("point_y", c.point_y), Release("str_x", c.str_x);
            Release("str_y", c.str_y), Release("end_x", c.end_x), Release("end_y", c.end_y);
            MCDLOG(2, "\n[%s:%d] Free memory end!\n", kSrc, __LINE__);
            MCDProgress("MultiCropDeskew inter out");
            MCDLogTime(kSrc, __LINE__, timer);
            return CommonEnd();
        }
        default:
            // An option outside 0 to 20 is noticed only here, after detection has run, and yields
            // the unchanged page.
            if (option < 0 || option > 20) {
                /* The fall-back: the page itself as the only document. */
                *count = 1;
                if (!Ensure(outImage, 1)) return Fail("Memory allocate fail (*pOutImage) ! ");
                if (!Ensure(outWidth, 1)) return Fail("Memory allocate fail (pOutWidth) ! ");
                if (!Ensure(outHeight, 1)) return Fail("Memory allocate fail (pOutHeight) ! ");
                (*outWidth)[0] = xsize, (*outHeight)[0] = ysize;
                (*outImage)[0] = MCDAlloc<uint8_t>(uint64_t(cout) * xsize * ysize);
                if (!(*outImage)[0]) return Fail("Memory allocate fail (*(*pOutImage)) ! ");
                memcpy((*outImage)[0], src, size_t(cin) * xsize * ysize);
                Dump((*outImage)[0], xsize, ysize, 0);
                Mirrors();
                const long r = FixedSize();
                if (r) return r;
                ReleaseWorking();
                MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, "Return original image(option value error)! ");
                Exit();
                MCDFreeBuffer2(inX);
                MCDFreeBuffer2(inY);
                return 0;
            }
            // With one document an even option deskews the whole page before the turn, and an odd
            // one turns the page as it is.
            if (option == 10 || option == 11 || option == 14 || option == 15 || option == 18 || option == 19) {
                const MCDTurn turn = option < 12 ? MCDTurn::QuarterCounterClockwise
                                     : option < 16 ? MCDTurn::QuarterClockwise : MCDTurn::Half;
                /* With several documents deskew-only and whole-page are the two loops. */
                if (n >= 2) return TurnedLoop(option % 2 == 0, turn);
                return option % 2 == 0 ? WholePageDeskew(&turn) : WholePageTurned(turn);
            }
            /* Options 4 to 7: upright by the text orientation. */
            if (option == 4 || option == 5 || n >= 2) return Upright(option % 2 == 0);
            if (option == 7) return WholePageTurned(MCDTurn::None, true);
            return WholePageDeskew(nullptr, true);
    }
}

}  // namespace

// Tests the parameters and returns success or the not-supported status; nothing is allocated. pNi
// must not be null, whereas DocOutNumber and timer may be. It can write to the record: an output
// mode of 0 is filled in. A mismatch of modes or a zero resolution in the record is refused
// without a log line.
long MCDCheckInputs(unsigned long xsize, unsigned long ysize, const uint8_t* pSrcImage, int mode,
                    uint16_t resolution_X, uint16_t resolution_Y, int option, uint8_t background_in, NIDATA* pNi,
                    long BandNum, int* DocOutNumber, const MCDTimer* timer) {
    /* The message and the exit banner; the time line too unless the band count is refused. */
    const auto refuse = [timer](const char* message, bool time = true) {
        MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, message);
        MCDLOG(1, "\n<=Out %s <MultiCropDeskew>\n[%s:%d]  \n", "MultiCropDeskew", kSrc, __LINE__);
        if (time && timer) MCDLogTime(kSrc, __LINE__, *timer);
        return kMcdNotSupported;
    };
    // An output mode of 0 means the same as the input. It is replaced before the comparison below,
    // which would otherwise refuse it.
    if (pNi->OutImage.OutMode == 0) pNi->OutImage.OutMode = pNi->InImage.ScanMode;
    if (pNi->InImage.XRes == 0 || pNi->InImage.YRes == 0) return kMcdNotSupported;
    if (pNi->OutImage.OutMode != pNi->InImage.ScanMode) return kMcdNotSupported;
    if (BandNum > 30) return refuse("(Not support) error!(BandNum>30)", false);
    // Without a page at least two bands are needed; a list with a single band is refused.
    if (xsize == 0 || ysize == 0 || (!pSrcImage && BandNum < 2)) return refuse("Input variable error!");
    /* A band list serves the detect-only option; every other option cuts its
     * images from the page itself. */
    if (!pSrcImage && option != 20) return refuse("Input variable error!");
    /* The count is cleared only once the page itself has passed. */
    if (DocOutNumber) *DocOutNumber = 0;
    if (mode != 2 && mode != 4 && mode != 8 && mode != 16) return refuse("This mode not support!");
    /* The page's pixels are read by the mode, the copies sized by the output
     * mode: the two must agree. */
    if (uint16_t(mode) != pNi->OutImage.OutMode) return refuse("This mode not support!");
    if (background_in > 150 && option != 20) return refuse("Not black background not support!");
    /* A page whose size does not fit the allocator is refused before anything is allocated. */
    if (xsize > 65535 || ysize > 65535 || uint64_t(xsize) * ysize * uint64_t(ImvaPackedPixelBytes(mode)) > UINT32_MAX ||
        resolution_X == 0 || resolution_Y == 0)
        return refuse("Input variable error!");
    return kMcdSuccess;
}

// Turns the four corner pixels of the page by theta, x to x cos + y sin and y to y cos - x sin,
// and measures their extent. For 101 by 201 pixels and 0.1 radian, x runs from 0 to 119.47 and y
// from -9.98 to 199.00, so the frame is 119 by 208 with offY -9. An angle of 0 would give one
// pixel less each way; WholePageDeskew copies the page in that case and does not come here.
MCDFrame MCDRotatedFrame(unsigned long w, unsigned long h, double theta) {
    const double sn = std::sin(theta), cs = std::cos(theta);
    const double W = double(w), H = double(h);
    double X[4] = {0, sn * (H - 1), cs * (W - 1), sn * (H - 1) + cs * (W - 1)};
    double Y[4] = {0, cs * (H - 1), sn * (1 - W), cs * (H - 1) + sn * (1 - W)};
    // After sorting, the smallest value is at index 0 and the largest at index 3, whichever corner
    // they came from.
    qsort(X, 4, sizeof(double), MCDCompareDoubleAscending);
    qsort(Y, 4, sizeof(double), MCDCompareDoubleAscending);
    MCDFrame f{0, 0, 0, 0};
    if (X[0] < 0) {
        // The offset keeps the whole part of the negative minimum, cut towards zero. The values
        // are then shifted to start at 0, which leaves their extent unchanged.
        f.offX = int(X[0]);
        for (int i = 1; i < 4; ++i) X[i] -= X[0];
        X[0] = 0;
    }
    if (Y[0] < 0) {
        f.offY = int(Y[0]);
        for (int i = 1; i < 4; ++i) Y[i] -= Y[0];
        Y[0] = 0;
    }
    f.width = (unsigned long)(X[3] - X[0]), f.height = (unsigned long)(Y[3] - Y[0]);
    return f;
}

// Averages the marks along the four border lines and reports a filled area when all four means
// exceed 250. The division drops fractions: on a side of 100 pixels marked 255, one unmarked pixel
// gives 252 and passes, two give 249 and fail.
bool MCDDocumentsFillTestArea(const uint8_t* mark, long W, long H) {
    unsigned long s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (long r = 0; r < H; ++r) s1 += mark[r * W], s2 += mark[r * W + W - 1];
    for (long x = 0; x < W; ++x) s3 += mark[x], s4 += mark[(H - 1) * W + x];
    /* An empty test area has no border: its means stay 0. */
    if (H > 0) s1 /= Word(H), s2 /= Word(H);
    if (W > 0) s3 /= Word(W), s4 /= Word(W);
    MCDLOG(2, "\n[%s:%d] \nsum1: %d\nsum2: %d\nsum3: %d\nsum4: %d\n", kSrc, __LINE__, int(s1), int(s2), int(s3), int(s4));
    return s1 > 250 && s2 > 250 && s3 > 250 && s4 > 250;
}

// Returns 0 for a finished result, the not-supported status for refused parameters, and the
// failing step's status otherwise. Buffers are allocated only after the parameters have passed, so
// the refusals have nothing to release. On success the caller owns the lists that are left.
long MultiCropDeskew(unsigned long xsize, unsigned long ysize, const uint8_t* pSrcImage, int mode,
                     uint16_t resolution_X, uint16_t resolution_Y, int option, uint8_t back_R, uint8_t back_G,
                     uint8_t back_B, uint8_t back_gray_out, uint8_t*** pOutImageMirror,
                     unsigned long** pOutWidthMirror, unsigned long** pOutHeightMirror, int IsAutoCrop,
                     uint8_t background_in, double up_reduce_mm, double down_reduce_mm, double left_reduce_mm,
                     double right_reduce_mm, double between_two_doc_dist_mm, unsigned long nDebugLevel,
                     uint8_t*** pOutImage, unsigned long** pOutWidth, unsigned long** pOutHeight, int* DocOutNumber,
                     int* /*pReadIndex*/, float** pAngle, int AdjCrop_Top, int AdjCrop_Bottom, int AdjCrop_Left,
                     int AdjCrop_Right, NIDATA* pNi, long** pInXpoint, long** pInYpoint, int IsIDCard,
                     const MULTIBANDIMAGE* pMultiBand, long BandNum) {
    Call k;
    k.xsize = xsize;
    k.src = pSrcImage;
    k.mode = mode;
    k.resX = resolution_X;
    k.resY = resolution_Y;
    k.option = option;
    k.backR = back_R;
    k.backG = back_G;
    k.backB = back_B;
    k.backGray = back_gray_out;
    k.outImageMirror = pOutImageMirror;
    k.outWidthMirror = pOutWidthMirror;
    k.outHeightMirror = pOutHeightMirror;
    k.isAutoCrop = IsAutoCrop;
    k.backgroundIn = background_in;
    k.up = up_reduce_mm;
    k.down = down_reduce_mm;
    k.left = left_reduce_mm;
    k.right = right_reduce_mm;
    k.docDist = between_two_doc_dist_mm;
    k.debug = nDebugLevel;
    k.outImage = pOutImage;
    k.outWidth = pOutWidth;
    k.outHeight = pOutHeight;
    k.count = DocOutNumber;
    k.angles = pAngle;
    k.adjTop = AdjCrop_Top;
    k.adjBottom = AdjCrop_Bottom;
    k.adjLeft = AdjCrop_Left;
    k.adjRight = AdjCrop_Right;
    k.ni = pNi;
    k.inX = pInXpoint;
    k.inY = pInYpoint;
    k.isIdCard = IsIDCard;
    k.ysize = ysize;
    // A count of 0 or less clears both fields, so later code needs to test bandNum alone.
    k.bands = BandNum > 0 ? pMultiBand : nullptr;
    k.bandNum = BandNum > 0 ? BandNum : 0;
    MCDLOG(1, "\n=>In %s <MultiCropDeskew>\n[%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLOG(1, "\nnDebugLevel= %d\n", int(nDebugLevel));
    MCDLOG(2,
           "\n[%s:%d] \n%s\nxsize: %d\nysize: %d\nmode: %d\nresolution_X: %d\nresolution_Y: %d\noption: %d\n"
           "back_R: %d\nback_G: %d\nback_B: %d\nback_gray_out: %d\nIsAutoCrop: %d\nbackground_in: %d\n"
           "up_reduce_mm: %f\ndown_reduce_mm: %f\nleft_reduce_mm: %f\nright_reduce_mm: %f\n"
           "between_two_doc_dist_mm: %f\n AdjCrop_Top=%d \n AdjCrop_Bottom=%d \n AdjCrop_Left=%d \n AdjCrop_Right=%d \n%s\n",
           kSrc, __LINE__, "<Iuput variable (start)>", int(xsize), int(ysize), mode, resolution_X, resolution_Y, option,
           back_R, back_G, back_B, back_gray_out, IsAutoCrop, background_in, up_reduce_mm, down_reduce_mm,
           left_reduce_mm, right_reduce_mm, between_two_doc_dist_mm, AdjCrop_Top, AdjCrop_Bottom, AdjCrop_Left,
           AdjCrop_Right, "<Iuput variable (end)>");
    MCDLOG(2, "\n IsIDCard= %d\n", IsIDCard);
    MCDLOG(2, "\nBandNum= %d\n", int(BandNum));

    const auto refuse = [&](const char* message) {
        if (message) MCDLOG(1, "\n[%s:%d]\n%s\n", kSrc, __LINE__, message);
        if (message) MCDLOG(1, "\n<=Out %s <MultiCropDeskew>\n[%s:%d]  \n", "MultiCropDeskew", kSrc, __LINE__);
        MCDLogTime(kSrc, __LINE__, k.timer);
        return kMcdNotSupported;
    };
    // These pointers are used later without a test, so they have to be present. The mirrors are
    // missing from the list because they may be null.
    if (!pNi || !DocOutNumber || !pOutImage || !pOutWidth || !pOutHeight || !pAngle || !pInXpoint || !pInYpoint)
        return refuse("Input variable error!");
    // The check writes its own log lines, so its refusal is passed on directly and not through the
    // lambda above.
    if (MCDCheckInputs(xsize, ysize, pSrcImage, mode, resolution_X, resolution_Y, option, background_in, pNi,
                       BandNum, DocOutNumber, &k.timer) != kMcdSuccess)
        return kMcdNotSupported;
    k.cin = ImvaPackedPixelBytes(mode);
    k.cout = ImvaPackedPixelBytes(pNi->OutImage.OutMode);
    // Needs the count and the lines of the bands only, and comes before the first allocation, so a
    // refusal here has no buffers to free.
    if (k.bandNum > 0 && !k.BandsFit()) return refuse("Input variable error!");
    // Without a page there are no pixels to repack: a four-byte band list keeps its four channels,
    // and the gray conversion finds the colour bytes by the scan mode.
    if (pSrcImage && k.cin == 4) {
        const long r = k.ThreeByteColour();
        if (r) return r;
    }

    long r = k.Build();
    // No test area is left to search, which is not an error. The buffers made so far are still
    // held, and WholeImage releases them after handing out the page.
    if (r == -1) return k.WholeImage(Call::Whole::NoTestArea);
    if (r) return r;
    bool ended = false;
    r = k.Detect(ended);
    // Either a failure or a whole-page result that Detect has completed. In both cases the working
    // buffers are gone and Dispatch must not run.
    if (r || ended) return r;
    return k.Dispatch();
}

}  // namespace imva
