/* A test-only stand-in for the driver interface library: it exports the Ovr
 * functions the backend binds and serves synthetic pages through the image
 * call-back, with the faults a test asks for. Its settings come from the file
 * named by VEXO_STUB_DRIVER_CONF ("key value" lines); it appends one line per
 * call to the file named by VEXO_STUB_DRIVER_LOG. With "page_file" (a binary
 * PNM) every side shows that page in place of the pattern. */
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "OvrDrv.h"
#include "StubPattern.h"

// Plays one scanner per process: the exported calls work on a small set of globals, and a page
// reaches the backend from a reader thread that runs Deliver. OvrInitializeDriver reads the
// settings, OvrInitializeDevice fills the feeder and the counters from them, and OvrSetParameter
// must have stored a record before OvrStartScan takes a side and starts the thread. OvrStopScan
// and OvrStopJob join that thread again. A fault shows up in the status list of the call-back, in
// the return value of OvrStopScan or in the return values of later calls.
#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {

// Not held while a call-back runs or while the reader is joined: Deliver takes it for a moment
// itself, so a join under the lock could wait for ever.
std::mutex g_mutex;
std::map<std::string, std::string> g_conf;
SCANPARAMETER_VER200 g_param{};
bool g_paramSet = false;
uint32_t g_sidesLeft = 0;   /* sides still in the feeder */
uint32_t g_sideIndex = 0;   /* sides delivered in this job */
bool g_vanished = false;
std::thread g_reader;
// Asks the reader to end; it is looked at between blocks, so a block already handed to the
// call-back is finished first.
std::atomic<bool> g_stop{false};
std::atomic<int> g_stopScans{0}; /* the calls of OvrStopScan */
// Set by OvrStartScan for the side it feeds and handed out once by the next OvrStopScan, which
// puts it back to 0.
long g_pendingStopStatus = 0;
// Lives outside the ability record because that record only points at its characters; the string
// has to outlast the call that returns the record.
std::string g_model = "StubModel";
NVMDATA_VER200 g_nvm{};

// Opens, appends and closes for each entry, so a line is in the file as soon as the call returns.
// It takes no lock and can be used with or without g_mutex held. Without the environment variable
// nothing is written.
void Log(const char* format, ...) {
    const char* path = getenv("VEXO_STUB_DRIVER_LOG");
    if (!path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    va_list a;
    va_start(a, format);
    vfprintf(f, format, a);
    va_end(a);
    fputc('\n', f);
    fclose(f);
}

// Base 0 lets a setting be written in decimal or as hex with 0x; a leading 0 makes it octal, so
// "010" gives 8. Text that is no number gives 0, not the default.
long Num(const char* key, long def) {
    auto it = g_conf.find(key);
    return it == g_conf.end() ? def : strtol(it->second.c_str(), nullptr, 0);
}

std::string Text(const char* key, const char* def) {
    auto it = g_conf.find(key);
    return it == g_conf.end() ? def : it->second;
}

// The settings are replaced as a whole, so a key dropped from the file falls back to its default
// at the next OvrInitializeDriver. Edits made between two such calls are not seen.
void LoadConf() {
    g_conf.clear();
    const char* path = getenv("VEXO_STUB_DRIVER_CONF");
    if (!path) return;
    FILE* f = fopen(path, "r");
    if (!f) return;
    char line[512];
    while (fgets(line, sizeof(line), f)) {
        // The value runs to the end of the line and may hold spaces. A key without a value is
        // skipped, and of a repeated key the last line counts.
        char key[128], value[256];
        if (sscanf(line, "%127s %255[^\n]", key, value) == 2) g_conf[key] = value;
    }
    fclose(f);
}

/* "fault" is a comma list of "kind@side"; returns the kind for the side or "". */
std::string FaultAt(uint32_t side) {
    const std::string list = Text("fault", "");
    for (size_t start = 0; start < list.size();) {
        // The last entry has no comma after it, so find gives npos and min turns that into the end
        // of the list. With "jam@2,short@0" and side 0 the first entry spans 0 to 5 and names side
        // 2; the second spans 6 to 13 and returns "short". The first entry that names the side
        // wins.
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string f = list.substr(start, end - start);
        const size_t at = f.find('@');
        if (at != std::string::npos && (uint32_t)strtoul(f.c_str() + at + 1, nullptr, 10) == side) return f.substr(0, at);
        start = end + 1;
    }
    return "";
}

/* The page of "page_file" in the layout of the scan asked for (rows of
 * BytesPerLine, gray from colour by luminance, white beyond the file's
 * edges), made once per scan layout so that a side is only copied out. */
struct PreparedPage {
    std::string path;
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> file;
    uint32_t pixelNum = 0, lineNum = 0, bytesPerLine = 0, outChannels = 0;
    std::vector<uint8_t> scan;
};
PreparedPage g_prepared;

// Fills g_prepared from a binary PNM with 8-bit samples. The path is remembered even when loading
// fails, so a bad file is tried once and then keeps answering false until another path is asked
// for. Call it with g_mutex held.
bool LoadPageFile(const std::string& path) {
    if (g_prepared.path == path) return !g_prepared.file.empty();
    // Starting from an empty record also clears the scan layout, which makes PreparedScan build
    // its rows anew for the new file.
    g_prepared = PreparedPage{};
    g_prepared.path = path;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[3] = {};
    unsigned w = 0, h = 0, max = 0;
    // The fgetc takes the single whitespace byte between the header and the samples; without it
    // every sample would be shifted by one. A header with comment lines does not match and counts
    // as no page.
    if (fscanf(f, "%2s %u %u %u", magic, &w, &h, &max) == 4 && fgetc(f) != EOF && max == 255 &&
        (!strcmp(magic, "P5") || !strcmp(magic, "P6"))) {
        const uint32_t ch = magic[1] == '6' ? 3 : 1;
        std::vector<uint8_t> data((size_t)w * h * ch);
        if (fread(data.data(), 1, data.size(), f) == data.size()) {
            g_prepared.width = w, g_prepared.height = h, g_prepared.channels = ch;
            g_prepared.file.swap(data);
        }
    }
    fclose(f);
    return !g_prepared.file.empty();
}

// Needs a page loaded by LoadPageFile. The result refers to g_prepared itself and changes when
// another layout or file is prepared; Deliver goes on using it after the lock is released, which
// works because one reader runs at a time.
const std::vector<uint8_t>& PreparedScan(const SCANPARAMETER_VER200& p, uint32_t ch) {
    PreparedPage& pp = g_prepared;
    if (pp.pixelNum == p.PixelNum && pp.lineNum == p.LineNum && pp.bytesPerLine == p.BytesPerLine &&
        pp.outChannels == ch)
        return pp.scan;
    pp.pixelNum = p.PixelNum, pp.lineNum = p.LineNum, pp.bytesPerLine = p.BytesPerLine, pp.outChannels = ch;
    pp.scan.assign((size_t)p.BytesPerLine * p.LineNum, 255);
    for (uint32_t y = 0; y < std::min(p.LineNum, pp.height); ++y)
        for (uint32_t x = 0; x < std::min(p.PixelNum, pp.width); ++x) {
            const uint8_t* in = &pp.file[((size_t)y * pp.width + x) * pp.channels];
            uint8_t* out = &pp.scan[(size_t)y * p.BytesPerLine + (size_t)x * ch];
            // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (255 * 299
            // + 500) / 1000 = 76, and white stays 255. A grey page scanned in colour repeats its
            // sample in the three channels.
            if (ch == pp.channels) memcpy(out, in, ch);
            else if (ch == 1) *out = (uint8_t)((in[0] * 299 + in[1] * 587 + in[2] * 114 + 500) / 1000);
            else out[0] = out[1] = out[2] = in[0];
        }
    return pp.scan;
}

/* The page as a baseline JPEG without chroma subsampling. */
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& raw, uint32_t w, uint32_t h, int ch) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // With a null pointer and size 0, jpeg_mem_dest allocates the buffer itself and grows it;
    // jpeg_destroy_compress does not release it, hence the free below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = ch;
    c.in_color_space = ch == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 98, TRUE);
    // jpeg_set_defaults picks 2x2 sampling for the luma of a colour image, so the factors are set
    // after it and before the compression starts.
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    for (uint32_t y = 0; y < h; ++y) {
        JSAMPROW row = const_cast<uint8_t*>(raw.data()) + (size_t)y * w * ch;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> v(out, out + size);
    jpeg_destroy_compress(&c);
    free(out);
    return v;
}

// Sends the side as one JPEG stream cut into pieces of 50000 bytes: 120000 bytes go out as 50000,
// 50000 and 20000, and only the last piece carries status -2022. The line and pixel arguments stay
// -1 throughout. The chunk is gone after each call, so the receiver has to copy what it keeps.
void DeliverJpeg(ImageBackFunc cb, uint32_t side) {
    int handle = 1;
    STATUSLIST_VER200 list{};
    list.Version = 200;
    list.Size = 88;
    const SCANPARAMETER_VER200 p = g_param;
    const int ch = p.BitsPerPixel == 24 ? 3 : 1;
    std::vector<uint8_t> raw((size_t)p.PixelNum * p.LineNum * ch);
    for (uint32_t y = 0; y < p.LineNum; ++y)
        for (uint32_t x = 0; x < p.PixelNum; ++x)
            for (int c = 0; c < ch; ++c) raw[((size_t)y * p.PixelNum + x) * ch + c] = stubdrv::PatternValue(x, y, side, c);
    /* "narrow_jpeg": a JPEG page half as wide as the page information
     * says; "short_jpeg": one of its first half of the lines. */
    const uint32_t width = FaultAt(side) == "narrow_jpeg" ? p.PixelNum / 2 : p.PixelNum;
    const uint32_t height = FaultAt(side) == "short_jpeg" ? p.LineNum / 2 : p.LineNum;
    const std::vector<uint8_t> jpeg = EncodeJpeg(raw, width, height, ch);
    const size_t block = 50000;
    for (size_t at = 0; at < jpeg.size() && !g_stop; at += block) {
        const size_t n = std::min(block, jpeg.size() - at);
        const bool last = at + n >= jpeg.size();
        list.Status[0] = last ? -2022 : 0;
        std::vector<uint8_t> chunk(jpeg.begin() + at, jpeg.begin() + at + n);
        if (cb(191145, &handle, chunk.data(), (uint32_t)n, -1, -1, &list) == 2) return;
    }
}

// Body of the reader thread for one side. It sends blocks of block_lines rows and marks the last
// one with -2022: 900 lines at 37 per block make 24 full blocks (888 lines) and a last one of 12.
// One buffer serves all blocks, so its content is valid only during the call-back.
void Deliver(ImageBackFunc cb, uint32_t side) {
    if (Num("jpeg", 0)) return DeliverJpeg(cb, side);
    int handle = 1;
    STATUSLIST_VER200 list{};
    list.Version = 200;
    list.Size = 88;
    const SCANPARAMETER_VER200 p = g_param;
    const uint32_t bpl = p.BytesPerLine, lines = p.LineNum;
    const int ch = p.BitsPerPixel == 24 ? 3 : 1;
    const std::string fault = FaultAt(side);
    uint32_t sendLines = lines;
    // A short page still ends with the normal end status, just after half the lines; the
    // overflowing one runs past the announced length, 1864 lines for 900.
    if (fault == "short") sendLines = lines / 2;
    if (fault == "overflow") sendLines = lines * 2 + 64;
    const uint32_t block = (uint32_t)Num("block_lines", 37);
    const std::vector<uint8_t>* prepared = nullptr;
    {
        // OvrStartScan holds this lock while it creates the thread, so the reader waits here until
        // that call is about to return.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (LoadPageFile(Text("page_file", ""))) prepared = &PreparedScan(p, (uint32_t)ch);
    }
    std::vector<uint8_t> data((size_t)bpl * block);
    for (uint32_t y0 = 0; y0 < sendLines && !g_stop; y0 += block) {
        uint32_t n = std::min(block, sendLines - y0);
        // The prepared page has exactly LineNum rows, too few for "overflow". A side with any
        // fault therefore shows the pattern, even where the fault leaves the image alone, as
        // "multifeed" does.
        if (prepared && fault.empty())
            memcpy(data.data(), prepared->data() + (size_t)y0 * bpl, (size_t)n * bpl);
        else
            for (uint32_t y = 0; y < n; ++y)
                for (uint32_t x = 0; x < p.PixelNum; ++x)
                    for (int c = 0; c < ch; ++c)
                        data[(size_t)y * bpl + (size_t)x * ch + c] =
                            fault == "blank" ? 255 : stubdrv::PatternValue(x, y0 + y, side, c);
        if ((fault == "jam" || fault == "vanish" || fault == "unmapped") && y0 >= lines / 3) {
            list.Status[0] = fault == "jam" ? -2013 : fault == "vanish" ? -2023 : -2999;
            // From here on the sensor, scan start and NVM read calls answer -2019, until
            // OvrInitializeDriver clears the flag.
            if (fault == "vanish") g_vanished = true;
            cb(191145, &handle, nullptr, 0xFFFFFFFFu, -1, -1, &list);
            return;
        }
        const bool last = y0 + n >= sendLines;
        list.Status[0] = last ? -2022 : 0;
        // This double feed is told together with the end of the page; plain "multifeed" is told by
        // the return value of OvrStopScan instead.
        list.Status[1] = (last && fault == "multifeed_eop") ? -3101 : 0;
        long r = cb(191145, &handle, data.data(), (uint32_t)((size_t)n * bpl), last ? n : -1, last ? p.PixelNum : -1,
                    &list);
        if (r == 1 || r == 2) {
            Log("callback returned %ld", r);
            return;
        }
    }
}

}  // namespace

STUB_API long OvrInitializeDriver(DWORD) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadConf();
    Log("OvrInitializeDriver");
    g_vanished = false;
    return Num("fail_init", 0);
}

STUB_API long OvrTerminateDriver(DWORD) {
    Log("OvrTerminateDriver");
    return 0;
}

// Fills the feeder and sets the counters back to their configured values, so counts from earlier
// scans or writes do not survive reopening the device. It uses the settings that
// OvrInitializeDriver loaded.
STUB_API long OvrInitializeDevice(DWORD, const char* id, int* h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("OvrInitializeDevice %s", id ? id : "(null)");
    if (!h) return -2005;
    *h = 1;
    g_sidesLeft = (uint32_t)Num("sides", 4);
    memset(&g_nvm, 0, sizeof(g_nvm));
    g_nvm.Version = 200;
    g_nvm.Size = 262;
    snprintf(g_nvm.Data.SN, sizeof(g_nvm.Data.SN), "%s", Text("serial", "STUB0001").c_str());
    g_nvm.Data.PadScanCount = (uint32_t)Num("pad_count", 1200);
    g_nvm.Data.RollerCount = (uint32_t)Num("roller_count", 3400);
    g_nvm.ReverseRollerCount = 5;
    g_nvm.PickupRollerCount = 6;
    g_nvm.Data.ADFSingleModeScanCount = 100;
    g_nvm.Data.ADFDuplexModeScanCount = 200;
    g_nvm.Data.BornYear = 2021;
    g_nvm.Data.BornMonth = 3;
    g_nvm.Data.BornDay = 9;
    g_nvm.Data.FirstScanYear = 2022;
    g_nvm.Data.FirstScanMonth = 1;
    g_nvm.Data.FirstScanDay = 2;
    g_nvm.Data.PowerSavingTime = (uint16_t)Num("power_saving", 15);
    g_nvm.Data.PowerOffTime = (uint16_t)Num("power_off", 240);
    return 0;
}

STUB_API long OvrTerminateDevice(DWORD, int*) {
    Log("OvrTerminateDevice");
    return 0;
}

STUB_API long OvrGetDeviceList(DWORD, DEVLIST**, long*) { return -2005; }

// The record is allocated here and belongs to the caller, who gives it back through OvrMemFree.
// The model name is not part of that allocation and may change with the next call.
STUB_API long OvrGetDeviceAbility(DWORD, int*, DEVICEABILITY_VER200** out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    DEVICEABILITY_VER200* a = static_cast<DEVICEABILITY_VER200*>(calloc(1, sizeof(DEVICEABILITY_VER200)));
    a->Version = 200;
    a->Size = 242;
    g_model = Text("model_name", "StubModel");
    a->pModelName = const_cast<char*>(g_model.c_str());
    a->BaseRes = 300;
    a->FlatbedMaxWidth = a->ADFMaxWidth = (uint32_t)Num("width", 600);
    // Has to come after the line above, whose result is its default: "width 600" alone gives 600
    // for both, and "flatbed_width 800" added to it widens only the flatbed.
    a->FlatbedMaxWidth = (uint32_t)Num("flatbed_width", a->FlatbedMaxWidth);
    a->FlatbedMaxLength = a->ADFMaxLength = (uint32_t)Num("length", 900);
    a->DeviceType = (uint32_t)Num("device_type", 0x04 | 0x10);
    a->ScanMethod = (uint32_t)Num("scan_method", 0x40 | 0x10 | 0x20);
    a->OpticalRes = 600;
    a->MinimumRes = (uint16_t)Num("minimum_res", 75);
    a->HalftoneNum = (uint8_t)Num("halftones", 2);
    for (int i = 0; i < 8; ++i) a->HalftoneIndex[i] = (uint8_t)i;
    if (Num("jpeg", 0)) a->ImageType = 0x1000 | 0x10000;
    a->LineartPixelBound = a->GrayPixelBound = a->ColorPixelBound = (uint8_t)Num("pixel_bound", 8);
    a->FrontADFBackground_R = a->FrontADFBackground_G = a->FrontADFBackground_B = 255;
    a->RearADFBackground_R = a->RearADFBackground_G = a->RearADFBackground_B = 255;
    a->ScannerCapability0 = (uint32_t)Num("cap0", 1);
    a->ScannerCapability1 = (uint32_t)Num("cap1", (1 << 5) | (1 << 6) | (1 << 12) | (1 << 1) | 0x10);
    a->ScannerCapability2 = (uint32_t)Num("cap2", (1 << 29) | (1 << 2));
    if (Num("lcd_selection", 0)) a->ShowSelectionsLCD = 0x8000; /* a display that answers multi-feed questions */
    *out = a;
    Log("OvrGetDeviceAbility");
    return 0;
}

STUB_API long OvrSensorStatus(DWORD, int*, long* sensor, void* result, int) {
    uint8_t* out = static_cast<uint8_t*>(result);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_vanished) return -2019;
    if (sensor && *sensor == 0) {
        /* "sensor_fault_side N": the paper sensor fails once N sides were scanned */
        if (Num("sensor_fault_side", -1) == (long)g_sideIndex) return -2999;
        *out = g_sidesLeft > 0 ? 1 : 0;
    } else if (sensor && *sensor == 2) {
        if (Num("fail_lcd_sensor", 0)) return -2024;
        *out = (uint8_t)Num("lcd_selection", 0);
    } else {
        *out = 0;
    }
    return 0;
}

STUB_API long OvrSetParameter(DWORD, int*, void* record) {
    const SCANPARAMETER_VER200* p = static_cast<const SCANPARAMETER_VER200*>(record);
    std::lock_guard<std::mutex> lock(g_mutex);
    // A refused record leaves the previous parameters in force. An accepted one is copied, so the
    // caller may reuse its own.
    if (!p || p->Version != 200 || p->Size != 116) return -2005;
    g_param = *p;
    g_paramSet = true;
    Log("OvrSetParameter XRes=%u PixelNum=%u LineNum=%u BytesPerLine=%u BitsPerPixel=%u ScanMethod=%u ScanMode=0x%X "
        "ColorFilter=%u",
        p->XRes, p->PixelNum, p->LineNum, p->BytesPerLine, p->BitsPerPixel, p->ScanMethod, p->ScanMode, p->ColorFilter);
    return 0;
}

STUB_API long OvrSetGamma(DWORD, int*, void*, int, int, int, int) { return 0; }

STUB_API long OvrStartJob(DWORD, int*) {
    // Read before the log line is written, so that a stop sent by someone who waits for that line
    // is still noticed. The wait itself runs without the lock, in steps of a millisecond.
    const int stops = g_stopScans;
    long wait;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sideIndex = 0;
        Log("OvrStartJob");
        wait = Num("start_job_wait", 0);
    }
    /* "start_job_wait S": the job start waits for an OvrStopScan, S seconds at most */
    for (long ms = 0; ms < wait * 1000 && g_stopScans == stops; ++ms) usleep(1000);
    return 0;
}

// Call it without g_mutex and not from the call-back, since a thread cannot join itself. It does
// nothing when no reader was started.
static void JoinReader() {
    if (g_reader.joinable()) g_reader.join();
}

STUB_API long OvrStopJob(DWORD, int*) {
    g_stop = true;
    JoinReader();
    g_stop = false;
    Log("OvrStopJob");
    return 0;
}

STUB_API long OvrStartScan(DWORD, int*, ImageBackFunc cb, long) {
    // Assigning to g_reader while it still holds a thread would end the process, so the previous
    // page is waited for first.
    JoinReader();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_vanished) return -2019;
    /* "flatbed_page": a flatbed scan finds a page whatever the feeder holds */
    const bool bed = g_paramSet && g_param.ScanMethod == 0 && Num("flatbed_page", 0);
    if (!g_paramSet || (g_sidesLeft == 0 && !bed)) return -2015;
    const uint32_t side = g_sideIndex++;
    if (g_sidesLeft) --g_sidesLeft;
    /* Each side fed moves the counters of the pad and the rollers. */
    ++g_nvm.Data.PadScanCount;
    ++g_nvm.Data.RollerCount;
    ++g_nvm.ReverseRollerCount;
    ++g_nvm.PickupRollerCount;
    Log("OvrStartScan side=%u", side);
    g_pendingStopStatus = FaultAt(side) == "multifeed" ? -3101 : 0;
    // The side is already taken from the feeder and counted, but no reader starts and the
    // call-back is not called; a later stop has nothing to join.
    if (FaultAt(side) == "hang") return 0; /* a page that never comes */
    g_stop = false;
    g_reader = std::thread(Deliver, cb, side);
    return 0;
}

STUB_API long OvrStopScan(DWORD, int*, long control) {
    // Counted before anything that can block, so a job start that is waiting for a stop goes on at
    // once.
    ++g_stopScans;
    // Control 1 gives up the page after the current block; with other values the join waits until
    // the page has been delivered in full.
    if (control == 1) g_stop = true;
    JoinReader();
    g_stop = false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("OvrStopScan control=%ld", control);
    long r = g_pendingStopStatus;
    g_pendingStopStatus = 0;
    return r;
}

/* Logs the record's first 24 bytes as the backend laid them out. */
STUB_API long OvrSetHWProcess(DWORD, int*, void* record, int side) {
    if (!record) return -2005;
    const uint8_t* b = static_cast<const uint8_t*>(record);
    char hex[3 * 24 + 1] = {0};
    // Each byte takes two digits and a space, and the next one overwrites the terminating zero,
    // hence 3 * 24 + 1. The record must have at least 24 readable bytes.
    for (int i = 0; i < 24; ++i) snprintf(hex + 3 * i, 4, "%02X ", b[i]);
    Log("OvrSetHWProcess side=%d %s", side, hex);
    return 0;
}
// Fills the caller's record from the scan parameters, not from what was delivered, so a "short" or
// "narrow_jpeg" side still reports the full size.
STUB_API long OvrRequestImageInfo(DWORD, int*, void** record) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!record || !*record) return -2005;
    IMAGEINFORMATION_VER200* info = static_cast<IMAGEINFORMATION_VER200*>(*record);
    info->Width = g_param.PixelNum;
    info->Height = g_param.LineNum;
    info->BytesPerLine = g_param.BytesPerLine;
    info->ScanMode = g_param.ScanMode;
    return 0;
}
STUB_API long OvrDeviceStatus(DWORD, int*) { return 0; }

STUB_API long OvrReadNVMData(DWORD, int*, void** out, long, long*) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_vanished) return -2019;
    const long version = Num("nvm_version", 200);
    uint8_t* rec = static_cast<uint8_t*>(calloc(1, 262));
    if (version == 100) {
        const uint8_t* v2 = reinterpret_cast<const uint8_t*>(&g_nvm);
        memcpy(rec, v2, 2);
        rec[2] = 100;
        rec[3] = 132;
        // The header takes 5 bytes in g_nvm and 4 in the version 100 record, so the 128 data bytes
        // move down by one: 4 + 128 gives the size 132 set above.
        memcpy(rec + 4, v2 + 5, 128);
    } else {
        memcpy(rec, &g_nvm, sizeof(g_nvm));
    }
    *out = rec;
    return 0;
}

STUB_API long OvrWriteNVMData(DWORD, int*, long tag, long type, void* data, long) {
    std::lock_guard<std::mutex> lock(g_mutex);
    long value = 0;
    // The type tells how many bytes data points to: 1, 2 or 4. For other types data is not touched
    // and the value stays 0.
    if (type == 1) value = *static_cast<uint8_t*>(data);
    else if (type == 2) value = *static_cast<uint16_t*>(data);
    else if (type == 3) value = (long)*static_cast<uint32_t*>(data);
    Log("OvrWriteNVMData tag=%ld type=%ld value=%ld", tag, type, value);
    // Fails after logging, so the attempt is on record while the counters keep their values. Tags
    // other than 4 and 5 are logged and accepted without effect.
    if (Num("fail_nvm_write", 0)) return -2024;
    if (tag == 4) g_nvm.Data.PadScanCount = (uint32_t)value;
    if (tag == 5) g_nvm.Data.RollerCount = (uint32_t)value;
    return 0;
}

/* Only the reset of the display's multi-feed question is served. */
STUB_API long OvrGeneralOperation(DWORD, int*, uint8_t operation, uint32_t tag, uint32_t type, uint32_t count,
                                  void* data) {
    if (operation != 2 || tag != 0x4014) return -2005;
    std::lock_guard<std::mutex> lock(g_mutex);
    const RESETPARAMETER* reset = static_cast<const RESETPARAMETER*>(data);
    Log("OvrGeneralOperation 2 0x4014 type=%u count=%u level=%u", type, count, reset ? (unsigned)reset->Level : 0u);
    return Num("fail_lcd_reset", 0) ? -2024 : 0;
}
STUB_API long OvrReleasePaper(DWORD, int*, long direction, long, long) {
    Log("OvrReleasePaper direction=%ld", direction);
    return 0;
}
// Releases the records that OvrGetDeviceAbility and OvrReadNVMData allocate with calloc, so the
// two sides must stay with calloc and free.
STUB_API long OvrMemFree(DWORD, void* p) {
    free(p);
    return 0;
}
STUB_API long OvrResetCalibrationData(DWORD, int*, uint32_t* count) {
    *count = 0;
    return 0;
}
STUB_API long OvrDoCalibrationData(DWORD, int*) { return 0; }
STUB_API long OvrReadPushButton(DWORD, int*, READBUTTONINDEX_VER200**) { return -2005; }
