/*
 * Turns a job configuration into a set of pipes and points the global role pointers at them. A
 * fixed table lists the pipes of each configuration; CreateJobPipes works out size bounds from the
 * page sizes, the transfer size and the batch settings, then builds the listed pipes. One pipe
 * often serves several roles, as the output of one stage and the input of the next. PipeCreated
 * therefore owns the pipes, while the role pointers are aliases that must not be deleted. The scan
 * globals used for the sizes have to be set before the pipes are created.
 */
#include "ScanPipes.h"

#include <algorithm>
#include <new>

#include "OvrDriverState.h"
#include "ScanJob.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

using S = PipeSize;
constexpr uint32_t IO = kRoleIO, IOR = kRoleIORear, DD = kRoleDeDuplexOutput, DDR = kRoleDeDuplexOutputRear,
                   JI = kRoleJpegDecodeInput, JO = kRoleJpegDecodeOutput, II = kRoleImageInput,
                   IIR = kRoleImageInputRear, IOut = kRoleImageOutput, IOutR = kRoleImageOutputRear,
                   I2I = kRoleImage2Input, I2O = kRoleImage2Output, RD = kRoleRead, RDR = kRoleReadRear;

constexpr const char* kFrontIO = "Front IO";
constexpr const char* kRearIO = "Rear IO";
constexpr const char* kFrontDeDuplex = "Front DeDuplex output";
constexpr const char* kRearDeDuplex = "Rear DeDuplex output";
constexpr const char* kFrontRead = "Front Read";
constexpr const char* kRearRead = "Rear Read";
constexpr const char* kJpegDecode = "Front JPEG decode";

// The second value must equal the number of pipes listed, at most five, as it bounds the loop in
// CreateJobPipes. Adding 8 to a duplex configuration shrinks the rear read pipe: 5 gives it a
// whole page, 13 only a stage size.
const PipePlan kPipePlans[] = {
    {0, 1, {{IO | RD, S::IO, kFrontIO}}},
    {1, 2, {{IO | II, S::IO, kFrontIO}, {RD | IOut, S::Stage, kFrontRead}}},
    {4, 2, {{IO | RD, S::IO, kFrontIO}, {IOR | RDR, S::WholePage, kRearIO}}},
    {5, 4, {{IO | II, S::IO, kFrontIO}, {IOR | IIR, S::IO, kRearIO}, {RD | IOut, S::Stage, kFrontRead},
            {RDR | IOutR, S::WholePage, kRearRead}}},
    {6, 3, {{IO, S::IO, kFrontIO}, {RD | DD, S::Stage, kFrontRead}, {RDR | DDR, S::WholePage, kRearRead}}},
    {7, 5, {{IO, S::IO, kFrontIO}, {DD | II, S::Stage, kFrontDeDuplex}, {DDR | IIR, S::Stage, kRearDeDuplex},
            {RD | IOut, S::Stage, kFrontRead}, {RDR | IOutR, S::WholePage, kRearRead}}},
    {12, 2, {{IO | RD, S::IO, kFrontIO}, {IOR | RDR, S::IO, kRearIO}}},
    {13, 4, {{IO | II, S::IO, kFrontIO}, {IOR | IIR, S::IO, kRearIO}, {RD | IOut, S::Stage, kFrontRead},
             {RDR | IOutR, S::Stage, kRearRead}}},
    {14, 3, {{IO, S::IO, kFrontIO}, {RD | DD, S::Stage, kFrontRead}, {RDR | DDR, S::Stage, kRearRead}}},
    {15, 5, {{IO, S::IO, kFrontIO}, {DD | II, S::Stage, kFrontDeDuplex}, {DDR | IIR, S::Stage, kRearDeDuplex},
             {RD | IOut, S::Stage, kFrontRead}, {RDR | IOutR, S::UpToIO, kRearRead}}},
    {16, 2, {{IO | JI, S::IO, kFrontIO}, {JO | RD, S::JpegPage, kJpegDecode}}},
    {17, 3, {{IO | JI, S::IO, kFrontIO}, {JO | II, S::JpegPage, kJpegDecode}, {RD | IOut, S::Stage, kFrontRead}}},
    {32, 2, {{IO | I2I, S::IO, kFrontIO}, {RD | I2O, S::Stage, kFrontRead}}},
};

struct Bounds {
    int64_t min, max;
};

// Takes a single role bit. Callers use the result without a null test, so a new role needs a case
// here.
CExtPipe** RolePointer(uint32_t role) {
    switch (role) {
    case kRoleIO: return &pIOPipe;
    case kRoleIORear: return &pIOPipeRear;
    case kRoleDeDuplexOutput: return &pDeDuplexOutputPipe;
    case kRoleDeDuplexOutputRear: return &pDeDuplexOutputPipeRear;
    case kRoleJpegDecodeInput: return &pJPEGDecodeInputPipe;
    case kRoleJpegDecodeOutput: return &pJPEGDecodeOutputPipe;
    case kRoleImageInput: return &pImageInputPipe;
    case kRoleImageInputRear: return &pImageInputPipeRear;
    case kRoleImageOutput: return &pImageOutputPipe;
    case kRoleImageOutputRear: return &pImageOutputPipeRear;
    case kRoleImage2Input: return &pImage2InputPipe;
    case kRoleImage2Output: return &pImage2OutputPipe;
    case kRoleRead: return &pReadPipe;
    case kRoleReadRear: return &pReadPipeRear;
    default: return nullptr;
    }
}

}  // namespace

const PipePlan* FindPipePlan(uint32_t config) {
    for (const PipePlan& p : kPipePlans)
        if (p.config == config) return &p;
    return nullptr;
}

void CreateJobPipes(uint32_t config, int64_t f, int64_t g) {
    const PipePlan* plan = FindPipePlan(config);
    if (!plan) throw std::bad_alloc();
    constexpr int64_t kLargest = 150000000000LL;
    const int64_t t = dwScanBufferSize;
    Bounds io;
    // Above the limit the IO pipe gets one fixed size, whatever g is.
    if (f > kLargest) {
        io = {kLargest, kLargest};
    } else {
        // Room for the page plus 36 bytes of header per transfer, with 12 transfers to spare. With
        // f = 1000000 and t = 65536, f / t is 15, so the minimum is 1000000 + 36 * 27 + 244 =
        // 1001216. The division needs a non-zero dwScanBufferSize.
        io.min = f + 36 * (f / t + 12) + 244;
        io.max = std::max(io.min, g + g / 2);
    }
    if (gSaveScanParameter.EnableBatchScan && !blUnlimitScanLength) {
        DbgPrintf(1, " BatchScan - BatchScanCachePage = %d", int(dwBatchScanCachePageHigh));
        io.max = int64_t(dwBatchScanCachePageHigh) * io.min;
        if (blDeMuxDuplex) {
            io.min *= 2;
            io.max *= 2;
        }
        // The threshold caps the maximum but never pushes it below the minimum. A minimum of 1000
        // and 10 pages give 10000, doubled to 2000 and 20000 for demultiplexed duplex; a threshold
        // of 15000 then sets the maximum to 15000, one of 1500 sets it to 2000.
        io.max = std::min(io.max, std::max(io.min, i64BatchScanDisableThreshold));
    }
    const Bounds stage = {12 * (t + 36), 20 * (t + 36)};
    /* Every pipe takes at least one transfer with its header. */
    const int64_t floor = 2 * (t + 36);
    for (uint32_t i = 0; i < plan->count; ++i) {
        const PipeSpec& spec = plan->pipes[i];
        Bounds b = stage;
        switch (spec.size) {
        case PipeSize::IO: b = io; break;
        case PipeSize::Stage: b = stage; break;
        case PipeSize::WholePage: b = {g + g / 2, g + g / 2}; break;
        case PipeSize::UpToIO: b = {stage.min, std::max(stage.min, io.max)}; break;
        case PipeSize::JpegPage: b = {f, f}; break;
        }
        b.min = std::max(b.min, floor);
        // Runs after the minimum was raised, so the maximum can't end up below it.
        b.max = std::max(b.max, b.min);
        DbgPrintf(1, "  Allocate %s pipe (size: %lld-%lld) ", spec.name, static_cast<long long>(b.min),
                  static_cast<long long>(b.max));
        CExtPipe* pipe = new CExtPipe(b.min, b.max);
        // Stored at once, so that DeleteJobPipes finds the pipes already made if a later
        // allocation throws.
        PipeCreated[i] = pipe;
        for (uint32_t role = 1; role <= kRoleReadRear; role <<= 1)
            if (spec.roles & role) *RolePointer(role) = pipe;
    }
    if (config == 16 || config == 17) {
        // The page, capped at 0x2400000 bytes, is counted in lines and taken up to the next higher
        // multiple of 16. With f = 1000000 and 2500 bytes per line, 400 lines become 416 and the
        // buffer 1040000 bytes. The lower bound of 1 keeps the division valid.
        const int64_t lines = std::min<int64_t>(f, 0x2400000) / std::max<uint32_t>(dwNewBytesPerLine, 1);
        dwJpegDecodeBufferSize = uint32_t((lines / 16 + 1) * 16 * dwNewBytesPerLine);
        pJPEGDecodeBuffer = new uint8_t[dwJpegDecodeBufferSize];
    }
}

// Deletes through PipeCreated, where each pipe stands once; going by roles would delete shared
// pipes twice. Since both sets of pointers end up null, a second call does nothing.
void DeleteJobPipes() {
    for (CExtPipe*& p : PipeCreated) {
        delete p;
        p = nullptr;
    }
    for (uint32_t role = 1; role <= kRoleReadRear; role <<= 1) *RolePointer(role) = nullptr;
}

}  // namespace ovrlld
