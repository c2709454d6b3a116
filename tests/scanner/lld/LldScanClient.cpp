/* A scanning caller of the driver's flat interface, run under the USB bridge:
 * it sets up a scan and reads its pages as the scanner backend does, writing
 * each page to a file and one line per step.
 *
 *   ovrlld_scan_client OUT_FILE STEP... (the frame: ClientSteps.h)
 *   init | scanner | term            InitializeDriver / InitializeScanner / TerminateDriver
 *   param FIELD VALUE ... .          the scan parameter (fields below); PixelNum and
 *                                    LineNum follow Width, Length and the resolutions
 *                                    unless given
 *   set                              SetScanParameter, once more after a lamp warm-up:
 *                                    "set ret short long"
 *   limits REF PAGES SIZE            SetBatchScanParameter
 *   job | endjob | adf | micr        StartScanJob / EndScanJob / GetADFStatus / GetMicrData
 *   gamma COLOUR OFFSET              SetGammaTable of the ramp i + OFFSET (cut to 255)
 *   scan DIR CHUNK [OPTION VALUE...] pages until StartScan fails: ReadScanEx in CHUNK
 *                                    bytes to the page's end, StopScan. Options:
 *                                    "cancel P:B" DoCancel once B bytes of page P are
 *                                    read; "max N" at most N pages; "raw 1" ReadScan
 *                                    (whole buffers, padding included). Per page
 *                                    "page N BYTES readret short long stopret short long
 *                                    last" (last: GetLastStatusCode); at the end
 *                                    "start 0 short long", "stopped" or "max"
 *   stream DIR CHUNK                 a continuous scan through ReadScanEx2, one file per page
 *   starts DIR CHUNK                 the same, each read also ending where a new page
 *                                    starts: per start "new N EFFECTIVE RETURNED"
 *   sides DIR CHUNK                  pages of both sides at once through ReadScanEx2
 *                                    (DIR/pageNNN.raw and DIR/pageNNN-rear.raw), until
 *                                    StartScan fails: "page N BYTES REARBYTES"
 *   background SIZE                  GetBackgroundRaster: "background ret short long HEX"
 *   tune DIRECTION LINES PORTION     TuneScanLength: "tune ret short long"
 * Page files are DIR/pageNNN.raw (NNN from 001). Fields: left top width length pixels
 * lines mode method bits xres yres bglines pages batch ext ext2 filter comp. */
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ClientSteps.h"
#include "OvrLLD.h"

using namespace ovrlld_test;

namespace {

SCANPARAMETER gParameter = {};

std::string Status() {
    uint8_t shortStatus = 0;
    uint32_t longCode = 0;
    GetScannerStatus(nullptr, nullptr, nullptr, &shortStatus);
    GetScannerStatusEx(nullptr, nullptr, nullptr, &longCode);
    return std::to_string(shortStatus) + " " + std::to_string(longCode);
}

std::string Result(uint32_t ret) { return std::to_string(ret) + " " + Status(); }

std::string PageFile(const std::string& dir, unsigned page) {
    char name[32];
    std::snprintf(name, sizeof name, "/page%03u.raw", page);
    return dir + name;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

void SetParameter(StepArgs& a) {
    SCANPARAMETER& p = gParameter;
    p = SCANPARAMETER{};
    p.Width = 300;
    p.Length = 600;
    p.ScanMode = 2;
    p.ScanMethod = 1;
    p.BitsPerPixel = 8;
    p.XRes = p.YRes = 300;
    p.EnableBatchScan = 1;
    bool pixels = false, lines = false;
    for (std::string field = a.Word(); !field.empty() && field != "."; field = a.Word()) {
        const unsigned long v = a.Num(0);
        if (field == "left") p.Left = uint16_t(v);
        else if (field == "top") p.Top = uint16_t(v);
        else if (field == "width") p.Width = uint16_t(v);
        else if (field == "length") p.Length = uint16_t(v);
        else if (field == "pixels") p.PixelNum = uint16_t(v), pixels = true;
        else if (field == "lines") p.LineNum = uint16_t(v), lines = true;
        else if (field == "hilines") p.HiWordLineNum = uint16_t(v);
        else if (field == "hilength") p.HiWordLength = uint16_t(v);
        else if (field == "mode") p.ScanMode = uint8_t(v);
        else if (field == "method") p.ScanMethod = uint8_t(v);
        else if (field == "bits") p.BitsPerPixel = uint8_t(v);
        else if (field == "xres") p.XRes = uint16_t(v);
        else if (field == "yres") p.YRes = uint16_t(v);
        else if (field == "bglines") p.byBackgroundLines = uint8_t(v);
        else if (field == "pages") p.byTotalpages = uint8_t(v);
        else if (field == "batch") p.EnableBatchScan = uint8_t(v);
        else if (field == "ext") p.ExtScanParam = uint16_t(v);
        else if (field == "ext2") p.ExtScanParam2 = uint32_t(v);
        else if (field == "filter") p.ColorFilter = uint8_t(v);
        else if (field == "comp") p.CompressionArgument = uint8_t(v);
    }
    if (!pixels) p.PixelNum = uint16_t(uint32_t(p.Width) * p.XRes / 300);
    if (!lines) p.LineNum = uint16_t(uint32_t(p.Length) * p.YRes / 300);
}

/* A code the caller asked to be told as a warning: a multifeed or a skew
 * the scan continues on. */
bool Warning(uint32_t longCode) {
    return (longCode == 3101 && (gParameter.ExtScanParam & 0x0400)) ||
           (longCode == 2033 && (gParameter.ExtScanParam2 & 0x08000000));
}

int64_t LastCode() {
    int64_t last = 0;
    GetLastStatusCode(nullptr, &last);
    return last;
}

/* Pages until the scan ends; each read through ReadScanEx (or ReadScan). */
void ScanPages(StepArgs& a, const StepOutput& out) {
    const std::string dir = a.Word();
    const uint32_t chunk = uint32_t(a.Num());
    unsigned cancelPage = 0, maxPages = 64;
    uint64_t cancelBytes = 0;
    bool raw = false;
    while (a.Peek() == "cancel" || a.Peek() == "max" || a.Peek() == "raw") {
        const std::string option = a.Word();
        const std::string value = a.Word();
        if (option == "cancel") {
            cancelPage = unsigned(std::strtoul(value.c_str(), nullptr, 10));
            cancelBytes = std::strtoull(value.substr(value.find(':') + 1).c_str(), nullptr, 10);
        } else if (option == "max") {
            maxPages = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        } else {
            raw = value == "1";
        }
    }
    std::vector<uint8_t> buffer(chunk);
    for (unsigned page = 1;; ++page) {
        if (page > maxPages) {
            out.Line("max");
            return;
        }
        if (!StartScan()) {
            out.Line("start 0 " + Status());
            return;
        }
        std::vector<uint8_t> data;
        uint32_t readRet = 1;
        std::string readStatus = "0 0";
        bool cancelled = false;
        for (int reads = 0; !GetEOPStatus(); ++reads) {
            if (reads == 100000) {
                out.Line("hang");
                return;
            }
            uint32_t got = chunk;
            if (raw) {
                readRet = ReadScan(nullptr, buffer.data(), chunk);
            } else {
                IO_STATUS io = {};
                io.pBuffer = buffer.data();
                io.dwRequestedBytes = chunk;
                readRet = ReadScanEx(&io);
                got = io.dwEffectiveBytes;
            }
            data.insert(data.end(), buffer.begin(), buffer.begin() + got);
            if (page == cancelPage && !cancelled && data.size() >= cancelBytes) {
                DoCancel();
                cancelled = true;
            }
            uint32_t longCode = 0;
            GetScannerStatusEx(nullptr, nullptr, nullptr, &longCode);
            /* A warning (a message with no error) does not end the page. */
            if (!readRet) {
                readStatus = Status();
                if (longCode != 0 && !Warning(longCode)) break;
            }
        }
        WriteFile(PageFile(dir, page), data);
        const uint32_t stopRet = StopScan();
        uint32_t longCode = 0;
        GetScannerStatusEx(nullptr, nullptr, nullptr, &longCode);
        out.Line("page " + std::to_string(page) + " " + std::to_string(data.size()) + " " + std::to_string(readRet) +
                 " " + readStatus + " " + std::to_string(stopRet) + " " + Status() + " " +
                 std::to_string(LastCode()));
        /* An error ends the scan; a warning only flags its page. */
        if ((!readRet || !stopRet) && longCode != 0 && !Warning(longCode)) {
            out.Line("stopped");
            return;
        }
    }
}

/* A continuous scan: one buffer after the other, the pages cut at the
 * page-end events; with endAtNewPage a read also ends where a page starts. */
void StreamPages(StepArgs& a, const StepOutput& out, bool endAtNewPage) {
    const std::string dir = a.Word();
    const uint32_t chunk = uint32_t(a.Num());
    if (!StartScan()) {
        out.Line("start 0 " + Status());
        return;
    }
    std::vector<uint8_t> buffer(chunk), page;
    unsigned number = 1;
    for (int reads = 0; reads < 100000; ++reads) {
        IO_STATUS2 s = {};
        s.dwSize = sizeof s;
        s.dwFlags = 0x40000000 | 0x10000000 | (endAtNewPage ? 0x20000000 : 0);
        s.pBuffer = buffer.data();
        s.dwBufferSize = chunk;
        const uint32_t ret = ReadScanEx2(&s);
        page.insert(page.end(), buffer.begin(), buffer.begin() + s.dwEffectiveSize);
        if (endAtNewPage && (s.bStatus[0] & 0x84) == 0x84)
            out.Line("new " + std::to_string(number) + " " + std::to_string(s.dwEffectiveSize) + " " +
                     std::to_string(s.dwReturnSize));
        if (!ret) {
            out.Line("read 0 " + Status());
            break;
        }
        if ((s.bStatus[0] & 0x82) == 0x82) {
            WriteFile(PageFile(dir, number), page);
            out.Line("page " + std::to_string(number) + " " + std::to_string(page.size()));
            page.clear();
            ++number;
            if (!(s.bStatus[0] & 0x01)) break;
        }
    }
    out.Line("stop " + Result(StopScan()));
}

/* Both sides of each sheet in one read each. */
void ReadBothSides(StepArgs& a, const StepOutput& out) {
    const std::string dir = a.Word();
    const uint32_t chunk = uint32_t(a.Num());
    std::vector<uint8_t> front(chunk), rear(chunk);
    for (unsigned page = 1; page <= 64 && StartScan(); ++page) {
        std::vector<uint8_t> sides[2];
        for (int reads = 0; reads < 100000 && !GetEOPStatus(); ++reads) {
            IO_STATUS2 s = {};
            s.dwSize = sizeof s;
            s.dwFlags = 0x10000000;
            s.pBuffer = front.data();
            s.pBufferRear = rear.data();
            s.dwBufferSize = chunk;
            const uint32_t ret = ReadScanEx2(&s);
            sides[0].insert(sides[0].end(), front.begin(), front.begin() + s.dwEffectiveSize);
            sides[1].insert(sides[1].end(), rear.begin(), rear.begin() + s.dwEffectiveSize);
            if (!ret) break;
        }
        WriteFile(PageFile(dir, page), sides[0]);
        WriteFile(PageFile(dir, page).replace(PageFile(dir, page).size() - 4, 4, "-rear.raw"), sides[1]);
        const uint32_t stop = StopScan();
        out.Line("page " + std::to_string(page) + " " + std::to_string(sides[0].size()) + " " +
                 std::to_string(sides[1].size()) + " " + Result(stop));
    }
    out.Line("start 0 " + Status());
}

std::string Hex(const std::vector<uint8_t>& data) { return Field(data.data(), data.size()); }

}  // namespace

int main(int argc, char** argv) {
    return RunSteps(argc, argv, [](const std::string& name, StepArgs& a, const StepOutput& out) {
        if (name == "init") out.Line("init " + Result(InitializeDriver()));
        else if (name == "scanner") out.Line("scanner " + Result(InitializeScanner()));
        else if (name == "term") out.Line("term " + Result(TerminateDriver()));
        else if (name == "param") SetParameter(a);
        else if (name == "set") {
            uint32_t ret = SetScanParameter(&gParameter);
            uint32_t longCode = 0;
            GetScannerStatusEx(nullptr, nullptr, nullptr, &longCode);
            if (!ret && longCode == 2009) ret = SetScanParameter(&gParameter);
            out.Line("set " + Result(ret));
        } else if (name == "limits") {
            BatchScanParameter b = {};
            b.dwReferencePageCount = uint32_t(a.Num());
            b.dwMaximumCachePage = uint32_t(a.Num());
            b.dwMaximumCacheSize = uint32_t(a.Num());
            out.Line("limits " + Result(SetBatchScanParameter(&b)));
        } else if (name == "job") out.Line("job " + Result(StartScanJob()));
        else if (name == "endjob") out.Line("endjob " + Result(EndScanJob()));
        else if (name == "adf") {
            uint8_t status = 0xEE;
            const uint32_t ret = GetADFStatus(&status);
            out.Line("adf " + Result(ret) + " " + std::to_string(status));
        } else if (name == "micr") {
            std::vector<uint8_t> data(80, 0);
            T_MICR_DATA record = {};
            record.pData = data.data();
            const uint32_t ret = GetMicrData(&record);
            out.Line("micr " + std::to_string(ret) + " " + std::to_string(record.RecordNo) + " " + Hex(data));
        } else if (name == "gamma") {
            const uint8_t colour = uint8_t(a.Num());
            const unsigned offset = unsigned(a.Num());
            uint8_t table[256];
            for (unsigned i = 0; i < 256; ++i) table[i] = uint8_t(i + offset > 255 ? 255 : i + offset);
            out.Line("gamma " + Result(SetGammaTable(table, colour, 256)));
        } else if (name == "tune") {
            const uint16_t direction = uint16_t(a.Num());
            const uint16_t lines = uint16_t(a.Num());
            out.Line("tune " + Result(TuneScanLength(direction, lines, uint8_t(a.Num()))));
        } else if (name == "scan") ScanPages(a, out);
        else if (name == "stream") StreamPages(a, out, false);
        else if (name == "starts") StreamPages(a, out, true);
        else if (name == "sides") ReadBothSides(a, out);
        else if (name == "background") {
            std::vector<uint8_t> data(a.Num(), 0xEE);
            const uint32_t ret = GetBackgroundRaster(data.data(), uint32_t(data.size()));
            out.Line("background " + Result(ret) + " " + Hex(data));
        } else return kUnknownStep;
        return kNextStep;
    });
}
