/* A test-only stand-in for the low-level driver's legacy interface: the
 * calls the backend's legacy read path makes, serving the same synthetic
 * pages as the driver-interface stand-in. Settings as there
 * (VEXO_STUB_DRIVER_CONF: "sides N"; "jpeg 1": the scanner offers JPEG
 * transfer, and its JPEG scan modes deliver the emulator's source page of
 * the side as the entropy-coded data of a JPEG with the quantisation tables
 * the backend sent). */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>

#include <vector>

#include "OvrLLD.h"
#include "PageSource.h"
#include "StubPattern.h"

#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
SCANPARAMETER g_param{};
uint32_t g_sides = 0, g_side = 0, g_line = 0;
uint32_t g_pagesFed = 0; /* since the scanner's start: the pad count moves with each */
/* A page that lies (its number from 1): it reports extra lines past those
 * asked for, or none at all. */
uint32_t g_liePage = 0, g_extraLines = 0;
bool g_noLines = false;
long g_last = 0;
bool g_jpeg = false;
uint8_t g_tables[2][64];          /* luma, chroma, as the backend sent them */
std::vector<uint8_t> g_jpegPage;  /* the current page's JPEG data */
size_t g_jpegSent = 0;

long Conf(const char* name, long otherwise) {
    const char* path = getenv("VEXO_STUB_DRIVER_CONF");
    FILE* f = path ? fopen(path, "r") : nullptr;
    long value = otherwise;
    char key[64];
    long v;
    while (f && fscanf(f, "%63s %ld", key, &v) == 2)
        if (strcmp(key, name) == 0) value = v;
    if (f) fclose(f);
    return value;
}

bool JpegMode() { return g_param.ScanMode == 8 || g_param.ScanMode == 11; }

/* One line per driver start and end to VEXO_STUB_DRIVER_LOG. */
void Log(const char* line) {
    const char* path = getenv("VEXO_STUB_DRIVER_LOG");
    FILE* f = path ? fopen(path, "a") : nullptr;
    if (!f) return;
    fprintf(f, "%s\n", line);
    fclose(f);
}

}  // namespace

/* "fail_init 1" / "fail_init_scanner 1": the driver's or the scanner's start fails. */
STUB_API uint32_t InitializeDriver() {
    Log("InitializeDriver");
    return Conf("fail_init", 0) ? 0 : 1;
}
STUB_API uint32_t InitializeScanner() {
    Log("InitializeScanner");
    if (Conf("fail_init_scanner", 0)) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sides = (uint32_t)Conf("sides", 2);
    g_pagesFed = 0;
    g_jpeg = Conf("jpeg", 0) != 0;
    g_liePage = (uint32_t)Conf("lie_page", 0);
    g_extraLines = (uint32_t)Conf("extra_lines", 0);
    g_noLines = Conf("no_lines", 0) != 0;
    return 1;
}
STUB_API uint32_t TerminateDriver() {
    Log("TerminateDriver");
    return 1;
}

STUB_API uint32_t GetScannerAbilityEx(SCANNERABILITYEX* a) {
    memset(a, 0, sizeof(*a));
    memcpy(a->ModelName, "LegacyStub", 10);
    a->OpticalRes = 600;
    a->FlatbedMaxWidth = a->ADFMaxWidth = 600;
    a->FlatbedMaxLength = a->ADFMaxLength = 900;
    a->ScanMethod = 0x10;
    a->HalftoneNum = 1;
    a->LineartPixelBound = a->GrayPixelBound = a->ColorPixelBound = 8;
    if (g_jpeg) a->YCbCrCapability = 0x08;
    return 1;
}

STUB_API uint32_t ReadNVMData(NVMDATA* n) {
    memset(n, 0, sizeof(*n));
    memcpy(n->SN, "LEGACY01", 8);
    std::lock_guard<std::mutex> lock(g_mutex);
    n->PadScanCount = 7 + g_pagesFed;
    n->BornYear = 2020;
    n->BornMonth = 1;
    n->BornDay = 2;
    n->FirstScanYear = 2021;
    n->FirstScanMonth = n->FirstScanDay = 1;
    return 1;
}

STUB_API uint32_t GetADFStatus(uint8_t* status) {
    std::lock_guard<std::mutex> lock(g_mutex);
    *status = g_sides > 0 ? 1 : 0;
    return 1;
}

STUB_API uint32_t GetLastStatusCode(void*, int64_t* code) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (code) *code = g_last;
    return 1;
}

STUB_API uint32_t StartScanJob() { return 1; }
STUB_API uint32_t EndScanJob() { return 1; }

STUB_API uint32_t SetScanParameter(SCANPARAMETER* p) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_param = *p;
    return 1;
}

STUB_API uint32_t StartScan() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sides == 0) {
        g_last = 2015; /* no paper in the feeder */
        return 0;
    }
    --g_sides;
    ++g_pagesFed;
    g_line = 0;
    g_jpegPage.clear();
    g_jpegSent = 0;
    if (JpegMode()) {
        vexo_emu::PageGeometry g;
        g.format = g_param.ScanMode == 8 ? vexo_emu::PixelFormat::Rgb24 : vexo_emu::PixelFormat::Gray8;
        g.bytesPerLine = (uint32_t)g_param.PixelNum * (g_param.ScanMode == 8 ? 3 : 1);
        g.lines = g_param.LineNum | ((uint32_t)g_param.HiWordLineNum << 16);
        g.xres = g.yres = g_param.XRes;
        vexo_emu::PageSource page(g, g_side);
        g_jpegPage = vexo_emu::JpegPageData(page, g_tables[0], g_tables[1], g_param.ScanMode == 8 ? 1 : 0);
    }
    return 1;
}

/* The quantisation tables: tag 0x4001 luma, 0x4002 chroma, 64 bytes each;
 * other tags are taken and leave the data as it is. */
STUB_API uint32_t GeneralOperation(uint8_t operation, uint16_t tag, uint32_t, uint16_t count, void* data) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (tag != 0x4001 && tag != 0x4002) return 1;
    if (count != 64 || !data) return 0;
    uint8_t* table = g_tables[tag - 0x4001];
    if (operation == 2) memcpy(table, data, 64);
    else if (operation == 1) memcpy(data, table, 64);
    else return 0;
    return 1;
}

/* JPEG scan modes: the page's data in pieces of at most the buffer; the last
 * piece carries the end of the page and the page's line count. */
STUB_API uint32_t ReadScanEx2(IO_STATUS2* io) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!JpegMode()) return 0;
    const size_t n = std::min<size_t>(io->dwBufferSize, g_jpegPage.size() - g_jpegSent);
    memcpy(io->pBuffer, g_jpegPage.data() + g_jpegSent, n);
    g_jpegSent += n;
    io->dwEffectiveSize = io->dwReturnSize = (uint32_t)n;
    const bool end = g_jpegSent == g_jpegPage.size();
    io->dwResultLength = end ? (g_param.LineNum | ((uint32_t)g_param.HiWordLineNum << 16)) : 0;
    io->bStatus[0] = end ? 0x02 : 0;
    return 1;
}

/* Hands out the page in the sizes asked for; the rows run on from call to call. */
STUB_API uint32_t ReadScan(uint8_t*, uint8_t* buffer, uint32_t size) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const uint32_t bpl = (uint32_t)g_param.PixelNum * g_param.BitsPerPixel / 8;
    const int ch = g_param.BitsPerPixel == 24 ? 3 : 1;
    for (uint32_t i = 0; i + bpl <= size; i += bpl, ++g_line)
        for (uint32_t x = 0; x < g_param.PixelNum; ++x)
            for (int c = 0; c < ch; ++c) buffer[i + x * ch + c] = stubdrv::PatternValue(x, g_line, g_side, c);
    return 1;
}

/* Lines up to the page's end; a shorter answer marks the end of the page.
 * The lying page claims its extra lines with every answer, or ends before
 * its first line. */
STUB_API uint32_t ReadScanEx(IO_STATUS* io) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const uint32_t bpl = (uint32_t)g_param.PixelNum * g_param.BitsPerPixel / 8;
    const uint32_t lines = g_param.LineNum | ((uint32_t)g_param.HiWordLineNum << 16);
    uint32_t n = bpl ? io->dwRequestedBytes / bpl : 0;
    if (g_line + n > lines) n = lines - g_line;
    const bool lies = g_side + 1 == g_liePage;
    if (lies && g_noLines) n = 0;
    const int ch = g_param.BitsPerPixel == 24 ? 3 : 1;
    for (uint32_t y = 0; y < n; ++y, ++g_line)
        for (uint32_t x = 0; x < g_param.PixelNum; ++x)
            for (int c = 0; c < ch; ++c) io->pBuffer[y * bpl + x * ch + c] = stubdrv::PatternValue(x, g_line, g_side, c);
    io->dwEffectiveLines = n + (lies ? g_extraLines : 0);
    io->dwEffectiveBytes = n * bpl;
    return 1;
}

STUB_API uint32_t StopScan() {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_side;
    return 1;
}
