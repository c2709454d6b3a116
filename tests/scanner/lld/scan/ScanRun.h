/* Scans through the driver's shared library under the USB bridge and the
 * pages the emulator's page sources give for them. */
#ifndef OVRLLD_TESTS_SCANRUN_H
#define OVRLLD_TESTS_SCANRUN_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LldApiRun.h"
#include "LldClientRun.h"
#include "PageSource.h"
#include "TempDir.h"

namespace ovrlld_test {

using Bytes8 = std::vector<uint8_t>;

/* A scan client run: its lines and the folder of its page files. */
struct ScanRun {
    vexo_test::TempDir dir;
    ClientRun run;
    Bytes8 Page(unsigned n) const {
        char name[32];
        std::snprintf(name, sizeof name, "page%03u.raw", n);
        const std::string text = vexo_test::ReadFile(dir.file(name));
        return Bytes8(text.begin(), text.end());
    }
    /* The "page" lines of the run. */
    std::vector<std::vector<std::string>> Pages() const {
        std::vector<std::vector<std::string>> pages;
        for (const auto& l : run.lines)
            if (!l.empty() && l[0] == "page") pages.push_back(l);
        return pages;
    }
};

/* Runs the steps after the driver start; "@" in a step stands for the page folder. */
inline void RunScan(vexo_emu::Scanner& scanner, std::vector<std::string> steps, ScanRun& out) {
    vexo_emu::UsbBridge bridge(scanner);
    for (std::string& s : steps)
        if (s == "@") s = out.dir.path();
    steps.insert(steps.begin(), {"init", "scanner"});
    out.run = RunClient(bridge, LLD_SCAN_CLIENT, steps);
}

/* The page of the emulator's source for a sheet side at a geometry. */
inline Bytes8 SourcePage(vexo_emu::PixelFormat format, uint32_t bytesPerLine, uint32_t lines, unsigned page,
                         vexo_emu::Side side = vexo_emu::Side::Front, uint16_t dpi = 300) {
    vexo_emu::PageGeometry g;
    g.format = format;
    g.bytesPerLine = bytesPerLine;
    g.lines = lines;
    g.xres = g.yres = dpi;
    vexo_emu::PageSource source(g, page, side);
    Bytes8 data;
    source.Read(source.size(), data);
    return data;
}

/* Scan steps of a parameter record: "param F V ... ." then "set". */
inline std::vector<std::string> Param(std::vector<std::string> fields) {
    std::vector<std::string> steps = {"param"};
    steps.insert(steps.end(), fields.begin(), fields.end());
    steps.push_back(".");
    steps.push_back("set");
    return steps;
}

/* The driver's debug settings for the test's process and the clients it
 * runs: the level and a private folder for the log and the debug files. */
class DebugFolder {
public:
    explicit DebugFolder(unsigned level) {
        const std::string xdg = dir_.file("xdg");
        vexo_test::RunCommand("mkdir -p '" + xdg + "/OvrLLD' && mkdir -m 700 '" + dir_.file("out") + "'");
        vexo_test::WriteFile(xdg + "/OvrLLD/Debug.conf",
                             "DebugLevel " + std::to_string(level) + "\nSavePath " + dir_.file("out") + "\n");
        vexo_test::RunCommand("chmod 600 '" + xdg + "/OvrLLD/Debug.conf'");
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
        setenv("VEXO_SYSROOT", dir_.file("root").c_str(), 1);
    }
    ~DebugFolder() {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("VEXO_SYSROOT");
    }
    std::string File(const std::string& name) const { return dir_.file("out/" + name); }

private:
    vexo_test::TempDir dir_;
};

inline std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace ovrlld_test

#endif
