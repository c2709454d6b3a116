/*
 * Drives the library's initialisation and termination and checks what they leave behind: the
 * initialisation count, the debug word and folder, the log, the loaded libjpeg and the device
 * flag. Most tests write an Imvara.ini into a temporary folder, point the settings reader at it,
 * initialise, look at the state and terminate. That state belongs to the process, not to a test,
 * so each test has to balance its initialisations, and some put the debug word back to 0 at the
 * end. The last two tests need no initialisation and check the version text and the product
 * settings' defaults.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "core/ImvaDebug.h"
#include "core/ImvaSettings.h"
#include "core/ImvaLifecycle.h"
#include "JPG/JPG.h"
#include "TempDir.h"

using vexo_test::ReadFile;
using vexo_test::TempDir;
using vexo_test::WriteFile;

namespace {

/* Points the settings reader at a folder holding the given Imvara.ini. */
void UseIni(const TempDir& dir, const std::string& body) {
    // The body is the whole file, section header included. The settings are read during the
    // initialisation, so this has to be called before InitializeLibEx2.
    WriteFile(dir.file("Imvara.ini"), body);
    imva::SetIniFolder(dir.path().c_str());
}

}  // namespace

TEST(Lifecycle, NestedInitialisationsCount) {
    EXPECT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(imva::GetInitializeCount(), 2);
    EXPECT_EQ(imva::TerminateLib(), 0);
    EXPECT_EQ(imva::GetInitializeCount(), 1);
    EXPECT_EQ(imva::TerminateLib(), 0);
    EXPECT_EQ(imva::GetInitializeCount(), 0);
    /* A termination without initialisation runs the last-termination path. */
    EXPECT_EQ(imva::TerminateLib(), 0);
    // The count stops at 0 and doesn't go to -1, so the next initialisation is again a first one.
    EXPECT_EQ(imva::GetInitializeCount(), 0);
}

TEST(Lifecycle, OnlyTheLastTerminationResetsTheModules) {
    TempDir dir;
    UseIni(dir, "[Imvara]\nDEBUGLEVEL=3\nDEBUGPATH=" + dir.path() + "\n");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    imva::TerminateLib();
    std::string log = ReadFile(dir.file("DebugLog.Log"));
    // The search starts at the termination's own entry, so that a libjpeg line logged by the
    // initialisations doesn't count.
    EXPECT_EQ(log.find("LIBJPEG_VERSION=62", log.find("In: TerminateLib")), std::string::npos);
    imva::TerminateLib();
    log = ReadFile(dir.file("DebugLog.Log"));
    // The log now holds two terminations; rfind starts the search at the second, the one that
    // resets the modules.
    EXPECT_NE(log.find("LIBJPEG_VERSION=62", log.rfind("In: TerminateLib")), std::string::npos);
    EXPECT_NE(log.find("Out: TerminateLib, nImvaInitializeCount = 0"), std::string::npos);
}

TEST(Lifecycle, StatusWordIsCleared) {
    // All bits are set beforehand, so a partial clear would show.
    uint32_t status = 0xFFFFFFFF;
    EXPECT_EQ(imva::InitializeLibEx2("t", nullptr, 0, nullptr, &status), 0);
    EXPECT_EQ(status, 0u);
    imva::TerminateLib();
}

// A low level of 1 or 2 becomes 3, and DEBUGIMAGE=1 adds 0x40000000, but only to a level that
// isn't 0: level 2 with images gives 3 + 0x40000000 = 0x40000003, level 0 stays 0. DEBUGIMAGE=2
// adds nothing, and level 5 keeps its high bit 0x20000000 as given.
TEST(Lifecycle, DebugSettingsFromIni) {
    struct Case {
        const char* ini;
        uint32_t word;
    } cases[] = {
        {"DEBUGLEVEL=0x40000001\n", 0x40000003},
        {"DEBUGLEVEL=2\nDEBUGIMAGE=1\n", 0x40000003},
        {"DEBUGLEVEL=0\nDEBUGIMAGE=1\n", 0},
        {"DEBUGLEVEL=0x20000005\n", 0x20000005},
        {"DEBUGLEVEL=7\nDEBUGIMAGE=2\n", 7},
    };
    for (const Case& c : cases) {
        TempDir dir;
        UseIni(dir, std::string("; library-wide keys\n[Imvara]\n") + c.ini + "DEBUGPATH=" + dir.path() + "\n");
        imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(imva::ImvaDebugWord(), c.word) << c.ini;
        // The ini names the folder without a separator at its end; the library adds one, so file
        // names can be appended directly.
        EXPECT_EQ(std::string(imva::ImvaDebugFolder()), dir.path() + "/") << c.ini;
        imva::TerminateLib();
    }
}

TEST(Lifecycle, DebugPathEndingInBackslashStays) {
    TempDir dir;
    UseIni(dir, "[Imvara]\nDEBUGPATH=C:\\logs\\\n");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    EXPECT_STREQ(imva::ImvaDebugFolder(), "C:\\logs\\");
    imva::TerminateLib();
}

TEST(Lifecycle, InitialisationLogsVersionAndSettings) {
    TempDir dir;
    // The test doesn't create the sub folder; finding the log in it shows that the library does.
    UseIni(dir, "[Imvara]\nDEBUGLEVEL=1\nDEBUGPATH=" + dir.path() + "/sub\n");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    imva::TerminateLib();
    const std::string log = ReadFile(dir.file("sub/DebugLog.Log"));
    EXPECT_NE(log.find("***** Imvara version: 1.2.197.0, OpenMP=1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("***** Location of Imvara : /"), std::string::npos);
    // The logged values are the ones in effect, not the ones in the file: level 1 appears as 3 and
    // the path has its closing slash.
    EXPECT_NE(log.find("HasReadFromINI=1, nDebugLevel=0x00000003, DebugPath=" + dir.path() + "/sub/"),
              std::string::npos);
    EXPECT_NE(log.find("Out: Success, ImvaInitializeCount = 1, DebugLevel = 0x3"), std::string::npos);
}

TEST(Lifecycle, SetDebugModeSurvivesLaterInitialisation) {
    TempDir dir;
    // This folder has no Imvara.ini, so the initialisation finds no keys that could replace what
    // SetDebugMode sets.
    imva::SetIniFolder(dir.path().c_str());
    imva::SetDebugMode(0x80000002, dir.path().c_str());
    EXPECT_EQ(imva::ImvaDebugWord(), 0x80000003u);
    EXPECT_EQ(std::string(imva::ImvaDebugFolder()), dir.path() + "/");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(imva::ImvaDebugWord(), 0x80000003u);
    EXPECT_EQ(std::string(imva::ImvaDebugFolder()), dir.path() + "/");
    imva::TerminateLib();
    EXPECT_NE(ReadFile(dir.file("DebugLog.Log")).find("***** Current Path : "), std::string::npos);
}

/* Only the first initialisation after loading gives the debug word and
 * folder their defaults: a later first initialisation (after the last
 * termination) whose settings name neither keeps what the earlier one read. */
TEST(Lifecycle, DebugDefaultsAreGivenOnce) {
    TempDir dir, plain;
    UseIni(dir, "[Imvara]\nDEBUGLEVEL=3\nDEBUGPATH=" + dir.path() + "\n");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    imva::TerminateLib();
    // The word outlives the last termination; without this the check after the second
    // initialisation would prove nothing.
    ASSERT_EQ(imva::ImvaDebugWord(), 3u);
    UseIni(plain, "[Imvara]\n");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(imva::ImvaDebugWord(), 3u);
    EXPECT_EQ(std::string(imva::ImvaDebugFolder()), dir.path() + "/");
    imva::TerminateLib();
    // Nothing else clears the word, and later tests would start with level 3.
    imva::SetDebugWord(0);
}

/* Debug levels 1 and 2 are raised to 3; the other low values and the high
 * bits stay as given. */
TEST(Lifecycle, SetDebugModeRaisesLevelsOneAndTwo) {
    TempDir dir;
    const struct {
        // The level is judged apart from the bits above it: 0x11 has level 1 and becomes 0x13,
        // while 0x80000010 has level 0 and stays.
        uint32_t word, kept;
    } cases[] = {{0, 0},           {1, 3},          {2, 3},          {3, 3},
                 {4, 4},           {0x11, 0x13},    {0x40000001, 0x40000003}, {0x80000010, 0x80000010}};
    for (const auto& c : cases) {
        imva::SetDebugMode(c.word, dir.path().c_str());
        EXPECT_EQ(imva::ImvaDebugWord(), c.kept) << std::hex << c.word;
    }
    imva::SetDebugMode(0, dir.path().c_str());
}

TEST(Lifecycle, DefaultDebugSettings) {
    TempDir dir;
    imva::SetIniFolder(dir.path().c_str());
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    // Run alone, this sees the default; after other tests it sees the 0 they left, as the defaults
    // are given only once.
    EXPECT_EQ(imva::ImvaDebugWord(), 0u);
    imva::TerminateLib();
}

TEST(Lifecycle, DisabledLibJpegIsNotLoaded) {
    TempDir dir;
    // Both keys are set to show that disabling wins over loading by the default name.
    UseIni(dir, "[Imvara]\nImvaDisableLibJpeg=1\nImvaLoadLibJpegWithDefaultName=1\n");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(imva::jpgImvaIsLibJPEGLoaded(), 0);
    EXPECT_EQ(imva::jpgDoRunLibJPEG(0), 0);
    imva::TerminateLib();
}

TEST(Lifecycle, DefaultNameLoadsSystemLibJpeg) {
    if (vexo_test::RunInAFreshProcess()) return;  // an initialisation without libjpeg turns it off for good
    TempDir dir;
    UseIni(dir, "[Imvara]\nImvaLoadLibJpegWithDefaultName=1\n");
    imva::InitializeLibEx2("t", nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(imva::jpgImvaIsLibJPEGLoaded(), 1);
    EXPECT_EQ(imva::jpgDoRunLibJPEG(0), 1);
    imva::TerminateLib();
    // The last termination unloads the library again, through the JPG module's step.
    EXPECT_EQ(imva::jpgImvaIsLibJPEGLoaded(), 0);
}

TEST(Lifecycle, TalvioFlagFollowsTheDevice) {
    char device[32];
    snprintf(device, sizeof device, "vid_%04X&pid_%04X", imva::kTalvioVendorId, 0x1234u);
    imva::InitializeLibEx2("t", device, 0, nullptr, nullptr);
    EXPECT_EQ(imva::IsTalvioModel(), 1);
    // A nested initialisation with another vendor's device doesn't clear the flag; it lasts until
    // the last termination, and only then does the other device give 0.
    imva::InitializeLibEx2("t", "vid_1111&pid_2222", 0, nullptr, nullptr);
    EXPECT_EQ(imva::IsTalvioModel(), 1);
    imva::TerminateLib();
    imva::TerminateLib();
    EXPECT_EQ(imva::IsTalvioModel(), 0);
    imva::InitializeLibEx2("t", "vid_1111&pid_2222", 0, nullptr, nullptr);
    EXPECT_EQ(imva::IsTalvioModel(), 0);
    imva::TerminateLib();
}

TEST(Version, TextAndTruncation) {
    uint8_t buffer[16];
    memset(buffer, 'x', sizeof buffer);
    // The return value counts the characters without the closing zero: 9 for 1.2.197.0.
    EXPECT_EQ(imva::GetImvaraVersion(sizeof buffer, buffer), 9);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "1.2.197.0");
    memset(buffer, 'x', sizeof buffer);
    // With room for 4 bytes the text is cut to "1.2." and gets no closing zero: the fifth byte is
    // still the x. A caller can't treat a cut text as a C string.
    EXPECT_EQ(imva::GetImvaraVersion(4, buffer), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "1.2.x");
    EXPECT_EQ(imva::GetImvaraVersion(0, buffer), -4003);
    EXPECT_EQ(imva::GetImvaraVersion(8, nullptr), -4003);
}

TEST(ProductSettings, DefaultsAfterReset) {
    // A value other than 0 shows that the call writes the status.
    long status = 5;
    EXPECT_EQ(imva::IdentifyProductSetting(nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    // The index decides the type written: these are read as int64_t, 35 to 39 as double and 41 as
    // a single byte, so the caller's variable has to match.
    const struct { uint32_t index; int64_t value; } integers[] = {
        {1, 20}, {2, 25}, {3, 0}, {4, 0}, {5, 50}, {6, 50}, {8, 37}, {40, 20}};
    for (const auto& c : integers) {
        int64_t v = -1;
        imva::GetProductSetting(nullptr, nullptr, c.index, &v);
        EXPECT_EQ(v, c.value) << c.index;
    }
    const struct { uint32_t index; double value; } reals[] = {
        {35, 2.0}, {36, 2.0}, {37, 2.0}, {38, 2.0}, {39, 12.7}};
    for (const auto& c : reals) {
        double v = -1;
        imva::GetProductSetting(nullptr, nullptr, c.index, &v);
        EXPECT_DOUBLE_EQ(v, c.value) << c.index;
    }
    uint8_t bytes[8];
    memset(bytes, 0xEE, sizeof bytes);
    imva::GetProductSetting(nullptr, nullptr, 41, bytes);
    EXPECT_EQ(bytes[0], 0);
    // The neighbouring byte keeps its fill, so setting 41 writes one byte and no more.
    EXPECT_EQ(bytes[1], 0xEE);
    int64_t untouched = 77;
    // Indexes 7 and 42 write nothing, so a caller has to give its variable a value beforehand.
    imva::GetProductSetting(nullptr, nullptr, 7, &untouched);
    imva::GetProductSetting(nullptr, nullptr, 42, &untouched);
    EXPECT_EQ(untouched, 77);
}
