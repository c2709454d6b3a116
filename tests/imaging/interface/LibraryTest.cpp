/* The built libImvara.so as its callers see it: loaded with dlopen from a
 * folder of its own, with its settings file and libjpeg beside it. */
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "LoadedLibrary.h"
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
    void InitAndTerminate() {
        Load();
        ASSERT_EQ(Get<InitFn>("InitializeLib")("test"), 0);
        ASSERT_EQ(Get<TermFn>("TerminateLib")(), 0);
    }
};

std::string DebugIni(const std::string& logFolder, const std::string& extra = "") {
    return "[Imvara]\nDEBUGLEVEL=3\nDEBUGPATH=" + logFolder + "\n" + extra;
}

}  // namespace

TEST(Library, RunsAsProgramAndPrintsBanner) {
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
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    Library lib(libDir.path());
    lib.InitAndTerminate();
    std::filesystem::current_path(previous);
    EXPECT_FALSE(vexo_test::FileExists(logs));
}

TEST(Library, SetIniPathFolderWins) {
    TempDir libDir, iniDir;
    const std::string logs = iniDir.file("logs");
    WriteFile(iniDir.file("Imvara.ini"), DebugIni(logs));
    WriteFile(libDir.file("Imvara.ini"), "[Imvara]\nDEBUGLEVEL=0\n");
    Library lib(libDir.path());
    lib.Load();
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
    EXPECT_EQ(log.find("./libjpeg.so.62"), std::string::npos);
}
