/* The second half of the job start: batch limits, page and transfer sizes,
 * the job's buffers, the thread plan with its pipes, and the worker threads,
 * consumers before producers and the IO thread last. */
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "BuildGeneration.h"
#include "CExtPipe.h"
#include "IOThread.h"
#include "JobStartFailure.h"
#include "OvrDrvStatus.h"
#include "ScanEngine.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// A fixed-length page larger than this is refused in Sizes. For the other jobs it caps the minimum
// size of the IO pipe and the page size.
constexpr int64_t kPipeLimit = 150000000000LL;
constexpr uint32_t kAPBufferLimit = 0x3200000;  // 50 MiB

// Euclid's method: each round replaces the pair by the divisor and the remainder, so 12 and 8 go
// to 8 and 4, then to 4 and 0, and give 4. With two zeros the result would be 0, which is why
// GetLCM turns zero operands away before it divides by this.
uint32_t Gcd(uint32_t a, uint32_t b) {
    while (b) {
        const uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

/* The least common multiple; a zero operand gives the other one. A result
 * beyond 32 bits is a parameter no transfer can follow. */
uint32_t GetLCM(uint32_t a, uint32_t b) {
    if (!a || !b) return a ? a : b;
    // Dividing before multiplying keeps the product within 64 bits, so the range test below sees
    // the true value. For 12 and 8 this is 12 / 4 * 8 = 24.
    const uint64_t l = uint64_t(a / Gcd(a, b)) * b;
    if (l > UINT32_MAX) throw CodedFailure{int32_t(kParameterCheckError)};
    return uint32_t(l);
}

/* The largest multiple of the unit up to size, or the unit itself when size
 * is smaller; a zero unit counts as 1. */
uint32_t WholeUnits(uint32_t size, uint32_t unit) {
    if (!unit) unit = 1;
    // With a unit of 30, a size of 100 gives 90 and a size of 20 gives 30. The result can
    // therefore exceed size, and callers that own a buffer of that size have to grow it.
    return size < unit ? unit : size / unit * unit;
}

// Returns a usable pointer or throws, so callers store the result without a test. A size of zero
// still gets one byte, and a size beyond size_t is refused rather than cut short on a 32-bit
// build. The memory comes from new[] and belongs to whoever receives the pointer.
uint8_t* Allocate(uint64_t size, const char* what) {
    uint8_t* p = size <= SIZE_MAX ? new (std::nothrow) uint8_t[size ? size_t(size) : 1] : nullptr;
    if (!p) throw AllocationFailure{what};
    return p;
}

// Runs before any pipe is made: NewPipe hands the divider and the hard limit to each pipe, and
// Sizes reads the page count and the threshold.
void BatchLimits(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap) {
    item->dwPipeMemoryUsageDivider = item->blDuplex ? 4 : 2;
    item->dwBatchScanCachePageLow = 2;
    item->dwBatchScanCachePageHigh = 4;
    int64_t limit = 0x8000000;
    // CacheMode 0 reads CacheSize as bytes, accepted from 1 up to 512 MiB; any other value leaves
    // the default of 128 MiB. In duplex the amount is halved, so 256 MiB gives a limit of 128 MiB.
    // CacheMode 1 uses the same field as a page count, applied once the pipes exist.
    if (ap.CacheMode == 0 && ap.CacheSize >= 1 && ap.CacheSize <= 0x20000000)
        limit = item->blDuplex ? ap.CacheSize / 2 : ap.CacheSize;
    item->i64PipeDiskModeHardLimit = limit;
    // The threshold stays 1 MiB under the hard limit, so 128 MiB gives 127 MiB. A limit of 1 MiB
    // or less is used unchanged, since the subtraction would leave nothing or a negative number.
    item->i64BatchScanDisableThreshold = limit > 0x100000 ? limit - 0x100000 : limit;
    DbgPrintf(1, " BatchScan - PipeMemoryUsageDivider = %d", int(item->dwPipeMemoryUsageDivider));
    DbgPrintf(1, " BatchScan - PipeDiskModeHardLimit = %d", int(item->i64PipeDiskModeHardLimit));
    DbgPrintf(1, " BatchScan - BatchScanPageRange = %d ~ %d ", int(item->dwBatchScanCachePageLow),
              int(item->dwBatchScanCachePageHigh));
    DbgPrintf(1, " BatchScan - BatchScanDisableThreshold = %d", int(item->i64BatchScanDisableThreshold));
}

// Each flag adds its own bit, and the sum is the key into kPlans. Image processing with duplex
// gives 1 + 4 = 5, and the two-side transfer on top of that gives 13. StartThreads tests the same
// flags, so a change to a bit here has to be matched there and in the table.
uint32_t ThreadPlan(const CScannerManagerScannerItem* item) {
    return (item->pImageProcessObj ? 1u : 0u) | (item->blDeMuxDuplex ? 2u : 0u) | (item->blDuplex ? 4u : 0u) |
           (item->blTransferDuplexTwoSide ? 8u : 0u) | (item->blIRUVScan ? 16u : 0u) |
           (item->blJpegImageProcess ? 32u : 0u) | (item->blJpegReencode ? 64u : 0u) |
           (item->blJpegDecodeForAP ? 128u : 0u);
}

// Sets the default and smallest transfer and the scan buffer size, from which the transfer buffer,
// the work pipes and the JPEG buffers are later sized.
void TransferSizes(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& io, uint32_t b) {
    CScanner* model = item->pScanner;
    uint32_t s = model->GetTransferSize();
    const uint32_t lines = model->GetLineBoundary();
    const uint32_t cls = ModeClass(io.ScanMode);
    // Classes 1 and 2 need an even number of lines as well as the scanner's own line boundary.
    // With b = 1000 and a boundary of 3, they get 6 * 1000 = 6000, where another mode that is not
    // JPEG gets 3000.
    uint32_t unit = cls == 1 || cls == 2 ? b * GetLCM(lines, 2)
                    : item->blScanJpegModes ? model->GetJPEGSizeBoundary()
                                            : lines * b;
    const uint32_t interlace = item->dwDeDuplexInterlaceSize;
    if (io.ScanMethod == 4 && model->GetDuplexMode() == 3) {
        // With this feature a transfer is exactly one pair of interlace blocks. Without it, as
        // many pairs as fit the transfer size are taken, in a multiple that also divides by b: an
        // interlace of 600 and b = 500 give steps of 6000, so 65536 becomes 60000.
        if (model->GetFeature(0x30)) {
            item->dwDefaultIOSize = 2 * interlace;
        } else {
            const uint32_t x = b ? GetLCM(2 * interlace, b) : 2 * interlace;
            item->dwDefaultIOSize = WholeUnits(s, x);
        }
    } else {
        // Both sides arrive in alternating blocks, so a transfer must end on a whole pair of
        // blocks and on a multiple of the unit. A unit of 3000 and an interlace of 2000 give 2 *
        // 6000 = 12000, already a multiple of b = 1000, and a transfer size of 65536 is then cut
        // to 60000.
        if (item->blDeMuxDuplex) unit = GetLCM(2 * GetLCM(unit, interlace), b);
        item->dwDefaultIOSize = WholeUnits(s, unit);
    }
    item->dwMinTransferSize = unit;
    // The buffer is only ever raised here: it must hold one pair of interlace blocks when the
    // sides are split, and one default transfer, which WholeUnits may have made larger than the
    // scanner's transfer size.
    if (item->blDeMuxDuplex && s < 2 * interlace) s = 2 * interlace;
    if (s < item->dwDefaultIOSize) s = item->dwDefaultIOSize;
    item->dwScanBufferSize = s;
}

// Chooses the size in three steps: a read size already set on the item wins, without the 50 MiB
// cap; else a page below the cap gets a buffer of its full size; else the buffer is capped to
// whole lines. If that memory can't be had, a buffer of one default transfer is tried before the
// job fails.
void APBuffer(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap, const SCANPARAMETER_VER200& io,
              int64_t a) {
    uint64_t size;
    if (item->dwAPReadSize) {
        size = item->dwAPReadSize;
    } else if (a < kAPBufferLimit) {
        size = uint64_t(a);
    } else {
        DbgPrintf(1, "%s", kAPBufferCapText);
        const uint64_t line = kAPBufferCapInDeviceLines ? uint64_t(io.PixelNum) * io.BitsPerPixel / 8 : ap.BytesPerLine;
        // The cap is rounded down so that a block never ends inside a line: for lines of 2550
        // bytes, 52428800 becomes 20560 * 2550 = 52428000. A line length of zero would divide by
        // zero, so the plain cap is used then.
        item->dwAPReadSize = uint32_t(line ? kAPBufferLimit / line * line : kAPBufferLimit);
        DbgPrintf(1, "Reallocate AP buffer size=%lld", (long long)item->dwAPReadSize);
        item->blAPBufferAdjusted = 1;
        size = item->dwAPReadSize;
    }
    // Allocated directly and not through Allocate, because a failure here must reach the fallback
    // below instead of throwing.
    item->pAPBuffer = new (std::nothrow) uint8_t[size ? size_t(size) : 1];
    if (!item->pAPBuffer) {
        const uint32_t cls = ModeClass(ap.ScanMode);
        uint32_t n = item->dwDefaultIOSize;
        // Outside classes 1 to 7 the smaller size is cut to whole lines of the caller, and for
        // some scanners in JPEG modes to a multiple of 16. Classes 1 to 7 keep the default
        // transfer size as it is.
        if (cls < 1 || cls > 7) {
            if (ap.BytesPerLine) n = n / ap.BytesPerLine * ap.BytesPerLine;
            if (item->pScanner->GetFeature(65) && IsJpegClass(io.ScanMode)) n = n / 16 * 16;
        }
        item->dwAPReadSize = n;
        DbgPrintf(1, "Allocate AP buffer fail!! , adjust AP read size = %d", int(n));
        DbgPrintf(1, "AP buffer size=%d", int(n));
        // A second failure does throw, and ends the job start.
        item->pAPBuffer = Allocate(n, "AP buffer");
        item->blAPBufferAdjusted = 1;
        size = n;
    }
    // Holds the size really allocated, after any cap or fallback. RearHold relies on it for the
    // rear buffer, so it must be set first.
    item->dwAPBufferSize = uint32_t(size);
    DbgPrintf(1, "Alloc Buffer @ =%x ", unsigned(uintptr_t(item->pAllocBuffer)));
    DbgPrintf(1, "  IO  Buffer @ =%x / %x ", unsigned(uintptr_t(item->pIOBuffer[0])),
              unsigned(uintptr_t(item->pIOBuffer[1])));
    DbgPrintf(1, "Image Buffer @ =%x / %x ", unsigned(uintptr_t(item->pImageBuffer[0])),
              unsigned(uintptr_t(item->pImageBuffer[1])));
    DbgPrintf(1, "  AP  Buffer @ =%x ", unsigned(uintptr_t(item->pAPBuffer)));
}

/* A two-side transfer delivering both sides: the rear block buffer beside
 * the caller-page buffer, and the bound of the rear hold, the longest page
 * the caller can get: fourteen inches of the caller's lines, or the longest
 * page the scanner feeds when that is longer. The hold itself grows on the
 * first rear pages. */
void RearHold(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& ap) {
    item->pAPBufferRear = Allocate(item->dwAPBufferSize, "rear AP buffer");
    uint8_t inquiry[kInquirySize];
    item->pScanner->GetInquiryData(inquiry);
    // A copy is opened to unknown length, so that the caller's own line count does not bound the
    // longest page and the caller's parameters stay unchanged.
    SCANPARAMETER_VER200 open = ap;
    open.LineNum = kUnknownLength;
    const uint64_t lines = std::max<uint64_t>(LongestPageLines(open, inquiry), 14ull * ap.YRes);
    // At 300 lines per inch the fourteen inches are 4200 lines, and with 2550 bytes a line the
    // bound is 10710000 bytes, unless the scanner feeds longer pages. It never falls below one AP
    // buffer.
    item->qwRearHoldLimit = std::max<uint64_t>(lines * ap.BytesPerLine, item->dwAPBufferSize);
    item->qwRearHoldSize = item->qwRearHoldDelivered = 0;
    item->blRearHoldComplete = item->blRearHoldEndOfSheet = 0;
    DbgPrintf(1, "Rear page hold up to %lld bytes", (long long)item->qwRearHoldLimit);
}

/* The pipes of one plan: which sizes, and which fields each one serves. */
enum class PipeSize { IO, Page, Work, WorkToIO };
// One bit per role, bits 0 to 12. CreatePipes uses the bit number as the index into an array of
// 13, so a new role means raising that size and its loop bound too.
enum PipeRole : uint32_t {
    kIOF = 1u << 0,
    kIOR = 1u << 1,
    kDeDuplexF = 1u << 2,
    kDeDuplexR = 1u << 3,
    kIR = 1u << 4,
    kUV = 1u << 5,
    kImageInput = 1u << 6,
    kDecodeF = 1u << 7,
    kDecodeR = 1u << 8,
    kEncodeF = 1u << 9,
    kEncodeR = 1u << 10,
    kReadF = 1u << 11,
    kReadR = 1u << 12,
};
// The log text does double duty: a null one marks the end of a plan's pipes.
struct PipeSpec {
    PipeRole role;
    PipeSize size;
    const char* log;
};
// The number is the sum made by ThreadPlan, and the three flags ask CreatePipes for the JPEG and
// IR/UV buffers. Entries left out of the pipes array are zeroed by the language, which gives the
// null log text that ends the list.
struct Plan {
    uint32_t number;
    PipeSpec pipes[kMaxJobPipes];
    bool decode, encode, iruv;
};

// These texts are passed to DbgPrintf as the format itself, so each must keep exactly two %lld
// fields, for the minimum and the maximum.
constexpr const char* kFrontIO = "  Allocate Front IO pipe (size: %lld-%lld) ";
constexpr const char* kRearIO = "  Allocate Rear IO pipe (size: %lld-%lld) ";
constexpr const char* kDeDuplexFront = "  Allocate Front DeDuplex output pipe (size: %lld-%lld) ";
constexpr const char* kDeDuplexRear = "  Allocate Rear DeDuplex output pipe (size: %lld-%lld) ";
constexpr const char* kIRPipe = "  Allocate DeIRUV output pipe IR (size: %lld-%lld) ";
constexpr const char* kUVPipe = "  Allocate DeIRUV output pipe UV (size: %lld-%lld) ";
constexpr const char* kImageInputPipe = "  Allocate Image process input pipe (size: %lld-%lld) ";
constexpr const char* kDecodeFront = "  Allocate Front Jpeg decode output pipe (size: %lld-%lld) ";
constexpr const char* kDecodeRear = "  Allocate Rear Jpeg decode output pipe (size: %lld-%lld) ";
constexpr const char* kEncodeFront = "  Allocate Front Jpeg encode input pipe (size: %lld-%lld) ";
constexpr const char* kEncodeRear = "  Allocate Rear Jpeg encode input pipe (size: %lld-%lld) ";
constexpr const char* kReadFront = "  Allocate Front Read pipe (size: %lld-%lld) ";
constexpr const char* kReadRear = "  Allocate Rear Read pipe (size: %lld-%lld) ";

const PipeSpec kIOFront = {kIOF, PipeSize::IO, kFrontIO};
const PipeSpec kIORear = {kIOR, PipeSize::IO, kRearIO};
const PipeSpec kReadFrontWork = {kReadF, PipeSize::Work, kReadFront};
const PipeSpec kReadRearWork = {kReadR, PipeSize::Work, kReadRear};
// Used where the rear side may have to wait as a whole page; the two-side plans take a work-sized
// minimum instead.
const PipeSpec kReadRearPage = {kReadR, PipeSize::Page, kReadRear};

// Each number is a sum of ThreadPlan bits, such as 37 = 32 + 4 + 1. Sums with no entry, such as 2
// or 8 alone, make the job start refuse the parameters. Each plan begins with the front IO pipe,
// which StartJobResources counts on when it sets a page limit. A new plan also needs its wiring in
// CreatePipes.
const Plan kPlans[] = {
    {0, {kIOFront}, false, false, false},
    {1, {kIOFront, kReadFrontWork}, false, false, false},
    {4, {kIOFront, {kIOR, PipeSize::Page, kRearIO}}, false, false, false},
    {5, {kIOFront, kIORear, kReadFrontWork, kReadRearPage}, false, false, false},
    {6, {kIOFront, kReadFrontWork, kReadRearPage}, false, false, false},
    {7,
     {kIOFront, {kDeDuplexF, PipeSize::Work, kDeDuplexFront}, {kDeDuplexR, PipeSize::Work, kDeDuplexRear},
      kReadFrontWork, kReadRearPage},
     false, false, false},
    /* The two-side transfer (a continuous scan of both sides): the read
     * path takes both sides in step, so that no rear pipe holds a page. */
    {12, {kIOFront, kIORear}, false, false, false},
    {13, {kIOFront, kIORear, kReadFrontWork, kReadRearWork}, false, false, false},
    {14, {kIOFront, kReadFrontWork, kReadRearWork}, false, false, false},
    {15,
     {kIOFront, {kDeDuplexF, PipeSize::Work, kDeDuplexFront}, {kDeDuplexR, PipeSize::Work, kDeDuplexRear},
      kReadFrontWork, {kReadR, PipeSize::WorkToIO, kReadRear}},
     false, false, false},
    {16, {kIOFront, {kIR, PipeSize::IO, kIRPipe}, {kUV, PipeSize::IO, kUVPipe}, kReadFrontWork}, false, false, true},
    {17,
     {kIOFront, {kIR, PipeSize::IO, kIRPipe}, {kUV, PipeSize::IO, kUVPipe},
      {kImageInput, PipeSize::Work, kImageInputPipe}, kReadFrontWork},
     false, false, true},
    {33,
     {kIOFront, {kDecodeF, PipeSize::Work, kDecodeFront}, {kEncodeF, PipeSize::Work, kEncodeFront}, kReadFrontWork},
     true, true, false},
    {37,
     {kIOFront, kIORear, {kDecodeF, PipeSize::Work, kDecodeFront}, {kDecodeR, PipeSize::Work, kDecodeRear},
      {kEncodeF, PipeSize::Work, kEncodeFront}, {kEncodeR, PipeSize::Work, kEncodeRear}, kReadFrontWork,
      kReadRearWork},
     true, true, false},
    {64, {kIOFront, {kDecodeF, PipeSize::Work, kDecodeFront}, kReadFrontWork}, true, true, false},
    {68,
     {kIOFront, kIORear, {kDecodeF, PipeSize::Work, kDecodeFront}, {kDecodeR, PipeSize::Work, kDecodeRear},
      kReadFrontWork, kReadRearWork},
     true, true, false},
    {128, {kIOFront, kReadFrontWork}, true, false, false},
    {192, {kIOFront, kReadFrontWork}, true, false, false},
    {132, {kIOFront, kIORear, kReadFrontWork, kReadRearWork}, true, false, false},
    /* Interleaved JPEG sides (duplex mode 1): the decode thread splits them. */
    {134, {kIOFront, kReadFrontWork, kReadRearWork}, true, false, false},
    {196, {kIOFront, kIORear, kReadFrontWork, kReadRearWork}, true, false, false},
    {161, {kIOFront, {kDecodeF, PipeSize::Work, kDecodeFront}, kReadFrontWork}, true, false, false},
    {165,
     {kIOFront, kIORear, {kDecodeF, PipeSize::Work, kDecodeFront}, {kDecodeR, PipeSize::Work, kDecodeRear},
      kReadFrontWork, kReadRearWork},
     true, false, false},
};

const Plan* FindPlan(uint32_t number) {
    for (const Plan& p : kPlans)
        if (p.number == number) return &p;
    return nullptr;
}

// Bytes for the four PipeSize choices: IO uses the io pair, Page uses one figure for both ends,
// Work uses the work pair, and WorkToIO joins workMin to ioMax.
struct PipeSizes {
    int64_t ioMin, ioMax, page, workMin, workMax;
};

// Here d is the page size as the device sends it and a is the page size as the caller receives it.
// Needs the results of BatchLimits and TransferSizes on the item.
PipeSizes Sizes(CScannerManagerScannerItem* item, const SCANPARAMETER_VER200& io, int64_t d, int64_t a) {
    PipeSizes z;
    const int64_t s = item->dwScanBufferSize;
    if (!item->blContinuousScan && !item->blUnlimitScanLength && a > kPipeLimit)
        throw AllocationFailure{"the page is too large"};
    if (d > kPipeLimit) {
        z.ioMin = z.page = kPipeLimit;
    } else {
        // The page plus 28 bytes for each scan buffer it fills, with 12 buffers to spare, plus
        // 254. For d = 1000000 and s = 100000 that is 1000000 + 28 * 22 + 254 = 1000870.
        z.ioMin = d + 28 * (d / s + 12) + 254;
        z.page = a + a / 2;
    }
    if ((io.CtrlMode & 1) || item->blUnlimitScanLength) {
        z.ioMax = z.ioMin > z.page ? z.ioMin : z.page;
    } else {
        DbgPrintf(1, " BatchScan - BatchScanCachePage = %d", int(item->dwBatchScanCachePageHigh));
        // Room for several pages lets the scanner run ahead of the caller. In the branch above the
        // pipe gets no more than the larger of its minimum and the page size.
        z.ioMax = z.ioMin * item->dwBatchScanCachePageHigh;
        // Before the split the single IO pipe carries both sides, so both bounds double.
        if (item->blDeMuxDuplex) {
            z.ioMin *= 2;
            z.ioMax *= 2;
        }
        // The maximum is cut to the threshold but never below the minimum. With a threshold of 127
        // MiB, a minimum of 30 MiB keeps its maximum of 120 MiB, a minimum of 60 MiB is cut from
        // 240 to 127 MiB, and a minimum of 200 MiB gets 200 MiB.
        if (z.ioMax > item->i64BatchScanDisableThreshold)
            z.ioMax = z.ioMin > item->i64BatchScanDisableThreshold ? z.ioMin : item->i64BatchScanDisableThreshold;
    }
    // Work pipes depend on the buffer size and not on the page: 12 to 20 buffers, with 28 bytes
    // added for each (12 * 28 = 336, 20 * 28 = 560).
    z.workMin = 12 * s + 336;
    z.workMax = 20 * s + 560;
    return z;
}

// Turns both ways a pipe can run out of room, disk and memory, into the one failure type that
// Allocate also throws.
CExtPipe* NewPipe(CScannerManagerScannerItem* item, const char* log, int64_t minimum, int64_t maximum) {
    DbgPrintf(1, log, (long long)minimum, (long long)maximum);
    try {
        return new CExtPipe({item->dwPipeMemoryUsageDivider, item->i64PipeDiskModeHardLimit}, minimum, maximum);
    } catch (const ovrshared::CExtPipeDiskFull& e) {
        throw AllocationFailure{e.what()};  // keeps the "DISK_FULL" the job start looks for
    } catch (const std::bad_alloc&) {
        throw AllocationFailure{"pipe"};
    }
}

// Works in three passes: make the plan's pipes and extra buffers, put each pipe in the field of
// its role, then point further fields at the same pipes to link the threads. Several fields can
// share one pipe, while PipeCreated lists each pipe once.
void CreatePipes(CScannerManagerScannerItem* item, const Plan& plan, const PipeSizes& z) {
    uint32_t created = 0;
    CExtPipe* byRole[13] = {};
    for (const PipeSpec& spec : plan.pipes) {
        if (!spec.log) break;
        int64_t minimum = z.workMin, maximum = z.workMax;
        if (spec.size == PipeSize::IO) minimum = z.ioMin, maximum = z.ioMax;
        if (spec.size == PipeSize::Page) minimum = maximum = z.page;
        if (spec.size == PipeSize::WorkToIO) maximum = z.ioMax;
        CExtPipe* pipe = NewPipe(item, spec.log, minimum, maximum);
        // The list is closed with a null after each pipe, so it is complete even if the next
        // NewPipe throws. It needs room for one entry more than the plan has pipes.
        item->PipeCreated[created++] = pipe;
        item->PipeCreated[created] = nullptr;
        for (int bit = 0; bit < 13; ++bit)
            if (spec.role & (1u << bit)) byRole[bit] = pipe;
    }
    const uint32_t dec = item->dwJpegDecodeBufferSize;
    if (plan.decode) item->pJPEGDecodeBuffer = Allocate(dec, "JPEG decode buffer");
    if (plan.encode) item->pJPEGEncodeBuffer = Allocate(uint64_t(dec) * 2, "JPEG encode buffer");
    if (plan.iruv) {
        const uint64_t s = item->dwScanBufferSize;
        item->pDeIRUVBuffer = Allocate(3 * s, "IR/UV buffer");
        // Three planes of one scan buffer each, at offsets 0, s and 2 * s. They point into
        // pDeIRUVBuffer and are not allocations of their own.
        for (int i = 0; i < 3; ++i) item->pDeIRUVPlane[i] = item->pDeIRUVBuffer + i * s;
    }
    auto role = [&byRole](PipeRole r) {
        int bit = 0;
        while (!(r & (1u << bit))) ++bit;
        return byRole[bit];
    };
    /* Each pipe in its own field. */
    auto own = [&](PipeRole r, CExtPipe*& field) {
        // A role missing from the plan leaves the field as it was.
        if (role(r)) field = role(r);
    };
    own(kIOF, item->pIOPipe);
    own(kIOR, item->pIOPipeRear);
    own(kDeDuplexF, item->pDeDuplexOutputPipe);
    own(kDeDuplexR, item->pDeDuplexOutputPipeRear);
    own(kIR, item->pDeIRUVOutputPipeIR);
    own(kUV, item->pDeIRUVOutputPipeUV);
    own(kImageInput, item->pImageInputPipe);
    own(kDecodeF, item->pJPEGDecodeOutputPipe);
    own(kDecodeR, item->pJPEGDecodeOutputPipeRear);
    own(kEncodeF, item->pJPEGEncodeInputPipe);
    own(kEncodeR, item->pJPEGEncodeInputPipeRear);
    own(kReadF, item->pReadPipe);
    own(kReadR, item->pReadPipeRear);
    /* The plan's wiring between the threads. */
    switch (plan.number) {
    // With no thread between, the reader takes its data straight from the IO pipe.
    case 0: item->pReadPipe = role(kIOF); break;
    case 1:
        item->pImageInputPipe = role(kIOF);
        item->pImageOutputPipe = role(kReadF);
        break;
    case 4:
    case 12:
        item->pReadPipe = role(kIOF);
        item->pReadPipeRear = role(kIOR);
        break;
    case 5:
    case 13:
        item->pImageInputPipe = role(kIOF);
        item->pImageOutputPipe = role(kReadF);
        item->pImageInputPipeRear = role(kIOR);
        item->pImageOutputPipeRear = role(kReadR);
        break;
    case 6:
    case 14:
        // The split sides go directly to the read pipes, as no image processing follows.
        item->pDeDuplexOutputPipe = role(kReadF);
        item->pDeDuplexOutputPipeRear = role(kReadR);
        break;
    case 7:
    case 15:
        // Data runs from the IO pipe through the split and image processing to the read pipes, for
        // each side apart.
        item->pImageInputPipe = role(kDeDuplexF);
        item->pImageOutputPipe = role(kReadF);
        item->pImageInputPipeRear = role(kDeDuplexR);
        item->pImageOutputPipeRear = role(kReadR);
        break;
    case 16: item->pDeIRUVOutputPipe = role(kReadF); break;
    case 17:
        // One pipe serves as the output of the IR/UV thread and the input of image processing; two
        // different pipes here would leave image processing waiting for data.
        item->pDeIRUVOutputPipe = item->pImageInputPipe = role(kImageInput);
        item->pImageOutputPipe = role(kReadF);
        break;
    case 33:
    case 37:
        // The full JPEG chain: decode, process, encode, read. Plan 37 repeats it for the rear
        // side.
        item->pImageInputPipe = role(kDecodeF);
        item->pImageOutputPipe = role(kEncodeF);
        item->pJPEGEncodeOutputPipe = role(kReadF);
        if (plan.number == 37) {
            item->pImageInputPipeRear = role(kDecodeR);
            item->pImageOutputPipeRear = role(kEncodeR);
            item->pJPEGEncodeOutputPipeRear = role(kReadR);
        }
        break;
    case 64: item->pJPEGEncodeOutputPipe = role(kReadF); break;
    case 68:
        item->pJPEGEncodeOutputPipe = role(kReadF);
        item->pJPEGEncodeOutputPipeRear = role(kReadR);
        break;
    case 128:
    case 192: item->pJPEGDecodeOutputPipe = role(kReadF); break;
    case 132:
    case 134:
    case 196:
        item->pJPEGDecodeOutputPipe = role(kReadF);
        item->pJPEGDecodeOutputPipeRear = role(kReadR);
        break;
    case 161:
    case 165:
        // The caller wants decoded data, so image processing writes to the read pipe and the
        // encoder is left out.
        item->pImageInputPipe = role(kDecodeF);
        item->pImageOutputPipe = role(kReadF);
        if (plan.number == 165) {
            item->pImageInputPipeRear = role(kDecodeR);
            item->pImageOutputPipeRear = role(kReadR);
        }
        break;
    default: break;
    }
}

// The item is the argument of each thread, so it must outlive them. A failure throws but does not
// stop threads that are already running.
void StartThread(ovrshared::OvraThread* thread, ovrshared::OvraThreadRoutine routine, CScannerManagerScannerItem* item,
                 uint64_t* id) {
    if (!ovrshared::CreateOvraThread(thread, routine, item, id)) throw CodedFailure{int32_t(kSystemError)};
}

void StartThreads(CScannerManagerScannerItem* item) {
    // No encoder when the caller takes decoded data, even if one of the other JPEG flags is set;
    // this matches plans 161, 165, 192 and 196.
    if ((item->blJpegImageProcess || item->blJpegReencode) && !item->blJpegDecodeForAP)
        StartThread(&item->threadJPEGEnc, JpegEncodeThread, item, &item->threadIdJPEGEnc);
    if (item->pImageProcessObj)
        StartThread(&item->threadImageProcess, ImageProcesingThread, item, &item->threadIdImageProcess);
    if (item->blJpegImageProcess || item->blJpegReencode || item->blJpegDecodeForAP)
        StartThread(&item->threadJPEGDec, JpegDecodeThread, item, &item->threadIdJPEGDec);
    if (item->blIRUVScan) StartThread(&item->threadDeIRUV, DeIRUVThread, item, &item->threadIdDeIRUV);
    // For JPEG the decode thread splits the sides itself, and a second thread on the same IO pipe
    // would take data away from it.
    if (item->blDeMuxDuplex && !item->blJpegDecodeForAP) {
        DbgPrintf(1, "Create DeMux thread");
        StartThread(&item->threadDeMux, DeDuplexThread, item, &item->threadIdDeMux);
    }
    DbgPrintf(1, "Create IO thread");
    StartThread(&item->threadIO, IOThread, item, &item->threadIdIO);
}

}  // namespace

// Lets a caller ask whether the item's flags have a plan, without allocating or changing anything.
bool ThreadPlanBuilt(const CScannerManagerScannerItem* item) { return FindPlan(ThreadPlan(item)) != nullptr; }

// The order of the steps matters: limits and transfer sizes come first because buffers and pipes
// are sized from them, and all buffers, pipes and flags must be in place before the first thread
// runs. Failures are thrown; what was allocated until then stays reachable through the item.
void StartJobResources(CScannerManagerScannerItem* item, const SCANPARAMETER_UNION& apUnion,
                       const SCANPARAMETER_UNION& ioUnion, uint32_t b) {
    const SCANPARAMETER_VER200& ap = apUnion.v200;
    const SCANPARAMETER_VER200& io = ioUnion.v200;
    BatchLimits(item, ap);
    const uint32_t planNumber = ThreadPlan(item);
    DbgPrintf(1, " - Thread plan number = %d", int(planNumber));
    const Plan* plan = FindPlan(planNumber);
    /* A combination no plan serves would run threads without their pipes. */
    if (!plan) throw CodedFailure{int32_t(kParameterCheckError)};

    const uint32_t cls = ModeClass(io.ScanMode);
    // Classes 8 and 10 take one byte more per pixel: 2550 pixels of 24 bits are 2550 * 4 = 10200
    // bytes instead of 7650. In the other classes the bits are multiplied out before the division,
    // so that depths under 8 bits do not become zero.
    const int64_t deviceLine =
        cls == 8 || cls == 10 ? int64_t(io.PixelNum) * (io.BitsPerPixel / 8 + 1) : int64_t(io.PixelNum) * io.BitsPerPixel / 8;
    int64_t d, a;
    // When the length is not known beforehand, 4 MiB stands in for the page. A continuous scan
    // assumes fourteen inches, so 7650 bytes a line at 300 lines per inch give 32130000. In both
    // cases the caller's size equals the device's.
    if (item->blUnlimitScanLength) {
        d = a = 0x400000;
    } else if (item->blContinuousScan) {
        d = a = 14 * deviceLine * io.YRes;
    } else {
        d = deviceLine * io.LineNum;
        a = int64_t(ap.PixelNum) * ap.BitsPerPixel / 8 * ap.LineNum;
    }
    item->i64FullImageSize = d;

    TransferSizes(item, io, b);
    const uint64_t s = item->dwScanBufferSize;
    DbgPrintf(1, "Allocate buffer size=%d", int(16 * s));
    // One block of 16 * s: the two IO buffers start at 0 and 4 * s, the first image buffer at 8 *
    // s. These are pointers into the block, so only pAllocBuffer may be freed.
    item->pAllocBuffer = Allocate(16 * s, "transfer buffer");
    item->pIOBuffer[0] = item->pAllocBuffer;
    item->pIOBuffer[1] = item->pAllocBuffer + 4 * s;
    item->pImageBuffer[0] = item->pAllocBuffer + 8 * s;
    DbgPrintf(1, "AP buffer size=%lld", (long long)a);
    APBuffer(item, ap, io, a);
    if (item->blTransferDuplexTwoSide && !item->blScanRearByDuplex) RearHold(item, ap);

    if (kJpegBufferInStrips) {
        const uint64_t k = 16 * uint64_t(b);
        // Rounds up to strips of 16 * b, with a further strip when s is already a multiple: b =
        // 1000 and s = 100000 give 7 * 16000 = 112000. An s below one strip gets one strip, and a
        // zero b falls back to s.
        item->dwJpegDecodeBufferSize = uint32_t(!k ? s : s < k ? k : (s / k + 1) * k);
        DbgPrintf(1, "Jpeg decode buffer size=%d", int(item->dwJpegDecodeBufferSize));
    } else {
        item->dwJpegDecodeBufferSize = uint32_t(s);
    }

    CreatePipes(item, *plan, Sizes(item, io, d, a));
    // Here CacheSize counts pages, and it limits the front IO pipe only. It has to be set before
    // the IO thread starts to fill the pipe.
    if (ap.CacheMode == 1) item->pIOPipe->SetMaximumPageCount(ap.CacheSize);

    // Clears what an earlier page of the same run may have left, including a cancel request; done
    // before the threads start, so that none of them sees the old state.
    if (item->blContinuousScan) {
        DbgPrintf(1, "Continuous scan reset variables");
        ResetReadState(item);
        item->GetBufferStatus.dwStage = 3;
        ovrshared::EnterOvraCriticalSection(&item->csScanningStatus);
        item->blCancelFlag = 0;
        ovrshared::LeaveOvraCriticalSection(&item->csScanningStatus);
    }
    DbgPrintf(1, "Reset background event");
    // Both flags change under one lock, so a thread that takes the mutex sees them reset together.
    ovrshared::LockOvraMutex(&item->mutexBackgroundVars);
    item->blIsBackgroundComplete = 0;
    item->blAPWaitingBackground = 0;
    ovrshared::UnlockOvraMutex(&item->mutexBackgroundVars);

    StartThreads(item);
    // Reached only when each thread of the plan was created, since a failure above leaves by an
    // exception.
    item->blJobStarted = 1;
}

}  // namespace ovrdrv
