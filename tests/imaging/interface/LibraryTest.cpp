/* The built libImvara.so as its callers see it: loaded with dlopen from a
 * folder of its own, with its settings file and libjpeg beside it, and the
 * chart data it keeps out of that folder. */
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImvaRecords.h"
#include "LoadedLibrary.h"
#include "MagnificationChart.h"
#include "TempDir.h"

using vexo_test::ReadFile;
using vexo_test::TempDir;
using vexo_test::WriteFile;

namespace {

using InitFn = long (*)(const char*);
using TermFn = long (*)();
using VersionFn = long (*)(long, unsigned char*);

/* A private copy of the library in its own folder, loaded and bound. */
class Library : public vexo_test::LoadedLibrary {
public:
    using LoadedLibrary::LoadedLibrary;
    // Load must come first, since Get searches the handle it opens. A failed assertion here leaves
    // this helper but not the test that called it, which goes on to its own checks.
    void InitAndTerminate() {
        Load();
        ASSERT_EQ(Get<InitFn>("InitializeLib")("test"), 0);
        ASSERT_EQ(Get<TermFn>("TerminateLib")(), 0);
    }
};

// The extra text lands in the same [Imvara] section as the debug settings, so it must hold whole
// lines with their own line ends.
std::string DebugIni(const std::string& logFolder, const std::string& extra = "") {
    return "[Imvara]\nDEBUGLEVEL=3\nDEBUGPATH=" + logFolder + "\n" + extra;
}

}  // namespace

TEST(Library, RunsAsProgramAndPrintsBanner) {
    // Starts at a value other than 0, so the check shows that the command's result was stored. The
    // library file is executed directly, and leak detection is turned off for that process alone.
    int status = -1;
    const std::string out =
        vexo_test::RunCommand("ASAN_OPTIONS=detect_leaks=0 '" IMVARA_SO_PATH "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "Imvara version: 1.2.197.0, OpenMP=1\n");
}

TEST(Library, ExportsAnswer) {
    TempDir dir;
    Library lib(dir.path());
    lib.Load();
    // The version text is exactly 9 characters, so the buffer has no room for a terminator. That
    // is why the string below is built with an explicit length.
    unsigned char version[9];
    EXPECT_EQ(lib.Get<VersionFn>("GetImvaraVersion")(sizeof version, version), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(version), 9), "1.2.197.0");
    EXPECT_EQ(lib.Get<long (*)(void*)>("FreeMemory")(nullptr), 0);
    long status = 1;
    EXPECT_EQ(lib.Get<long (*)(const char*, const char*, long*)>("IdentifyProductSetting")(nullptr, nullptr, &status),
              0);
    EXPECT_EQ(status, 0);
    lib.Get<void (*)(void*)>("SetAndroidAssetManager")(nullptr);
}

TEST(Library, ReadsSettingsFromItsOwnFolder) {
    TempDir dir;
    const std::string logs = dir.file("logs");
    // Written before InitializeLib runs, because the log destination is taken from this file. The
    // library's copy goes into the same folder, which is what the case is about.
    WriteFile(dir.file("Imvara.ini"), DebugIni(logs));
    Library lib(dir.path());
    lib.InitAndTerminate();
    const std::string log = ReadFile(logs + "/DebugLog.Log");
    EXPECT_NE(log.find("***** Location of Imvara : " + dir.path() + "/\n"), std::string::npos) << log;
}

TEST(Library, IgnoresSettingsInTheCurrentDirectory) {
    TempDir libDir, cwd;
    const std::string logs = cwd.file("logs");
    WriteFile(cwd.file("Imvara.ini"), DebugIni(logs));
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the checks and before the temporary folder goes away.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    Library lib(libDir.path());
    lib.InitAndTerminate();
    std::filesystem::current_path(previous);
    // The settings in the current directory would have turned logging on, so a missing log folder
    // shows that they weren't used.
    EXPECT_FALSE(vexo_test::FileExists(logs));
}

TEST(Library, SetIniPathFolderWins) {
    TempDir libDir, iniDir;
    const std::string logs = iniDir.file("logs");
    WriteFile(iniDir.file("Imvara.ini"), DebugIni(logs));
    // The two files disagree: the one beside the library turns logging off, the other turns it on.
    // A log file can then appear only if the named folder was preferred.
    WriteFile(libDir.file("Imvara.ini"), "[Imvara]\nDEBUGLEVEL=0\n");
    Library lib(libDir.path());
    lib.Load();
    // Has to come after Load, which provides the export, and before InitializeLib, which acts on
    // the settings.
    lib.Get<void (*)(const char*)>("SetImvaraINIPath")(iniDir.path().c_str());
    lib.Get<InitFn>("InitializeLib")("test");
    lib.Get<TermFn>("TerminateLib")();
    EXPECT_TRUE(vexo_test::FileExists(logs + "/DebugLog.Log"));
}

TEST(Library, LoadsLibJpegTurboBesideIt) {
    const std::string system = vexo_test::SystemLibJpeg();
    ASSERT_FALSE(system.empty());
    TempDir dir;
    const std::string logs = dir.file("logs");
    WriteFile(dir.file("Imvara.ini"), DebugIni(logs));
    // The link carries the name the library looks for in its own folder, and the log must then
    // show that path rather than the link's target.
    std::filesystem::create_symlink(system, dir.file("libjpeg-turbo.so"));
    Library lib(dir.path());
    lib.InitAndTerminate();
    const std::string log = ReadFile(logs + "/DebugLog.Log");
    EXPECT_NE(log.find("Load libjpeg library success. " + dir.path() + "/libjpeg-turbo.so"), std::string::npos)
        << log;
}

TEST(Library, WithoutLibJpegFallsBackToOwnCodec) {
    TempDir dir;
    const std::string logs = dir.file("logs");
    WriteFile(dir.file("Imvara.ini"), DebugIni(logs));
    // The folder holds just the settings and the library's copy, so the search for libjpeg beside
    // it finds nothing. Initialization must still succeed, as InitAndTerminate asserts.
    Library lib(dir.path());
    lib.InitAndTerminate();
    const std::string log = ReadFile(logs + "/DebugLog.Log");
    EXPECT_NE(log.find("Load libjpeg failed! Throw an exception to disable libjpeg..."), std::string::npos) << log;
    EXPECT_NE(log.find("Warning!!LibJPEG throws exception."), std::string::npos);
}

TEST(Library, DefaultNameGoesThroughTheSystemLoader) {
    TempDir dir, cwd;
    const std::string logs = dir.file("logs");
    WriteFile(dir.file("Imvara.ini"), DebugIni(logs, "ImvaLoadLibJpegWithDefaultName=1\n"));
    /* A file of that name in the current directory must not be what loads. */
    WriteFile(cwd.file("libjpeg.so.62"), "not a library");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    Library lib(dir.path());
    lib.InitAndTerminate();
    std::filesystem::current_path(previous);
    const std::string log = ReadFile(logs + "/DebugLog.Log");
    EXPECT_NE(log.find("Load libjpeg library success. libjpeg.so.62"), std::string::npos) << log;
    // The success message checked above has to show the bare name, and no path into the current
    // directory may appear anywhere in the log.
    EXPECT_EQ(log.find("./libjpeg.so.62"), std::string::npos);
}

namespace {

/* The names in a folder, sorted. */
std::vector<std::string> Names(const std::string& folder) {
    // A folder that doesn't exist gives an empty list instead of an exception, so a missing folder
    // shows up as a failed comparison. Sorting is needed because directory iteration has no fixed
    // order.
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/* An environment variable set for the life of the object. */
class ScopedEnv {
public:
    // The old value is copied before the variable changes, since the pointer from getenv may not
    // survive setenv. A null value removes the variable for the object's lifetime.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) had_ = true, old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that was unset before is removed again rather than left empty; had_ tells these
    // two cases apart.
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

}  // namespace

/* Chart proofreading keeps the chart data that the magnification check needs
 * in the settings folder SetImvaraINIPath names, else in the user's data
 * folder, never beside the library, and the check reads it from there. */
TEST(Library, ChartProofreadingKeepsItsDataOutOfTheLibrarysFolder) {
    using ProofreadFn = long (*)(const uint8_t*, uint8_t*, NIDATA*, void*, void*, long*);
    using MagnifyFn = long (*)(const uint8_t*, uint8_t*, NIDATA*, void*, void*, long*);
    TempDir libDir, iniDir, home;
    Library lib(libDir.path());
    lib.Load();
    const auto setIni = lib.Get<void (*)(const char*)>("SetImvaraINIPath");
    const auto proofread = lib.Get<ProofreadFn>("ImageMagnificationProofread");
    const auto magnify = lib.Get<MagnifyFn>("ImageMagnification");

    /* A 150-dpi chart 3 % wider than true, ending just after a line. */
    corrpages::ChartSpec spec;
    spec.scaleX = 1.03;
    // Lines are 24 mm apart, and 25.4 mm make an inch, so at 150 dpi the pitch is about 141.73
    // pixels.
    const double pitch = 150 / 25.4 * 24.0;
    // Room for 7 pitches across, stretched by the 3 %: 7 * 141.73 * 1.03 is about 1022 pixels past
    // the first line, plus 30 of margin. The height takes 9 pitches without the stretch, because
    // only the horizontal scale is changed.
    spec.width = int(std::lround(spec.firstX + 7 * pitch * spec.scaleX)) + 30;
    spec.height = int(std::lround(spec.firstY + 9 * pitch)) + 30;
    const std::vector<uint8_t> chart = corrpages::RenderChart(spec);
    NIDATA ni{};
    ni.InImage.Pixel = uint32_t(spec.width), ni.InImage.Line = uint32_t(spec.height);
    ni.InImage.BytesPerLine = uint32_t(spec.width), ni.InImage.BitsPerPixel = 8, ni.InImage.ScanMode = 2;
    /* The request: scan kind (1 feeder, 2 flatbed), chart type 1, image channel 1, 150 dpi. */
    const auto request = [](uint16_t kind) {
        // A packed record of 15 bytes: kind at 0, chart type at 8, channel at 9, resolution at 13.
        // The 16-bit fields at 9 and 13 sit on odd offsets, so they are copied in with memcpy
        // instead of being written through a pointer.
        std::vector<uint8_t> r(15, 0);
        const uint16_t channel = 1, dpi = 150;
        memcpy(&r[0], &kind, 2);
        r[8] = 1;
        memcpy(&r[9], &channel, 2);
        memcpy(&r[13], &dpi, 2);
        return r;
    };
    uint8_t des = 0;
    long status = 1;

    // From here the named folder receives the data, until the null pointer further down withdraws
    // it.
    setIni(iniDir.path().c_str());
    std::vector<uint8_t> feeder = request(1);
    ASSERT_EQ(proofread(chart.data(), &des, &ni, feeder.data(), nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    // Two files are written, one of them with the resolution in its name. The dot sorts before the
    // digit 1, so the plain name comes first.
    EXPECT_EQ(Names(iniDir.path()), (std::vector<std::string>{"BrenmoIMPD.ini", "BrenmoIMPD150.ini"}));
    // Nothing but the library's own copy may be in its folder. The same check is repeated at the
    // end, after the runs without a settings folder.
    EXPECT_EQ(Names(libDir.path()), (std::vector<std::string>{"libImvara.so"}));
    /* The check corrects the chart by what the run measured. */
    std::vector<uint8_t> out(chart.size());
    uint16_t magnification[4] = {1, 0, 150, 0};
    ASSERT_EQ(magnify(chart.data(), out.data(), &ni, magnification, nullptr, &status), 0);
    EXPECT_NE(out, chart);

    /* Without a settings folder: the user's data folder. */
    setIni(nullptr);
    // Kind 2 makes the file names carry FB, so the flatbed's data is kept apart from the feeder's.
    std::vector<uint8_t> flatbed = request(2);
    {
        // The inner block limits the change to this one call; the old value is back before the
        // folder is examined.
        ScopedEnv xdg("XDG_DATA_HOME", home.file("data").c_str());
        ASSERT_EQ(proofread(chart.data(), &des, &ni, flatbed.data(), nullptr, &status), 0);
    }
    EXPECT_EQ(Names(home.file("data/Imvara")), (std::vector<std::string>{"BrenmoIMPDFB.ini", "BrenmoIMPDFB150.ini"}));
    {
        // With XDG_DATA_HOME removed the data must land in .local/share under HOME. Both variables
        // are overridden so that the real user's folder isn't touched.
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv user("HOME", home.path().c_str());
        ASSERT_EQ(proofread(chart.data(), &des, &ni, flatbed.data(), nullptr, &status), 0);
    }
    EXPECT_EQ(Names(home.file(".local/share/Imvara")),
              (std::vector<std::string>{"BrenmoIMPDFB.ini", "BrenmoIMPDFB150.ini"}));
    EXPECT_EQ(Names(libDir.path()), (std::vector<std::string>{"libImvara.so"}));
}
