/* Loading the front library: the libraries beside it, the version, the log
 * and the swap of the protocol library. */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FrontTree.h"

namespace {

using namespace cardeon_test;

typedef long OpenFn(const char*, const char*, const char*);
typedef long InfoFn(char*, char*);

TEST(FrontLibrary, LoadsWithoutTheProtocolLibraryAndAnswersMinusFive) {
    FrontTree tree;
    tree.Remove("libTelvane.so");
    tree.Remove("Cardeon.ini");
    tree.Load();
    EXPECT_EQ(tree.Fn<OpenFn>("OpenDevice")("USB", "0400C35A", "MI"), -5);
    EXPECT_EQ(tree.Fn<long()>("IdFindCard")(), -5);
    EXPECT_EQ(tree.Fn<long(const char*)>("SetLogFileEx")(tree.lib("log.txt").c_str()), -5);
    char version[64] = {0}, description[64] = "x";
    EXPECT_EQ(tree.Fn<InfoFn>("GetLibraryInfo")(version, description), 0);
    EXPECT_STREQ(version, "V3.20");
    EXPECT_STREQ(description, "");
    EXPECT_EQ(tree.Fn<long()>("ICC_Reader_Open")(), -11);  // no settings file: OpenDevice answers -1
}

TEST(FrontLibrary, ReportsTheProtocolLibrarysVersion) {
    FrontTree tree;
    tree.Load();
    char version[64] = {0}, description[64] = {0};
    EXPECT_EQ(tree.Fn<InfoFn>("GetLibraryInfo")(version, description), 0);
    EXPECT_STREQ(version, "V3.20.18");
    EXPECT_EQ(FromGb(description), "Sarnoq标准协议");
}

TEST(FrontLibrary, SwapsTheProtocolLibraryByNameOrPath) {
    FrontTree tree;
    tree.AddApduVariant("libTelvaneApdu.so");
    vexo_test::TempDir elsewhere;
    vexo_test::WriteFile(elsewhere.file("libTelvane.so"), vexo_test::ReadFile(tree.lib("libTelvane.so")));
    tree.Load();
    auto swap = tree.Fn<long(const char*)>("SetTerminalLibrary");
    auto led = tree.Fn<long(int, int)>("LedOnOff");
    auto sdtFind = tree.Fn<long(unsigned char*)>("SdtFindCard");
    unsigned char mana[64];
    ASSERT_EQ(swap("libTelvaneApdu.so"), 0);
    EXPECT_EQ(led(1, 1), -5);       // not in the APDU variant
    EXPECT_EQ(sdtFind(mana), -4);   // in it, and not supported
    // Its log file cannot be moved: it has no SetLogFile.
    tree.Write("log.txt", "");
    EXPECT_EQ(tree.Fn<long(const char*)>("SetLogFileEx")(tree.lib("log.txt").c_str()), -5);
    EXPECT_EQ(vexo_test::ReadFile(tree.lib("log.txt")), "");
    ASSERT_EQ(swap(elsewhere.file("libTelvane.so").c_str()), 0);
    EXPECT_EQ(tree.Fn<long(char*, int)>("QrRead")(nullptr, 5), -5);  // the framed variant has no QR reader
    EXPECT_EQ(swap("libMissing.so"), -1);
    EXPECT_EQ(led(1, 1), -5);
    EXPECT_EQ(tree.Fn<OpenFn>("OpenDevice")("COM/dev/ttyUSB0", "115200", ""), -5);
}

TEST(FrontLibrary, LogsOnlyIntoAFileThatExists) {
    {
        FrontTree tree;
        tree.Load();
        tree.Fn<OpenFn>("OpenDevice")("COM/dev/ttyNONE", "115200", "");
        EXPECT_FALSE(vexo_test::FileExists(tree.lib("log.txt")));
        vexo_test::TempDir other;
        vexo_test::WriteFile(other.file("moved.txt"), "");
        EXPECT_EQ(tree.Fn<long(const char*)>("SetLogFileEx")(other.file("moved.txt").c_str()), 0);
        tree.Fn<OpenFn>("OpenDevice")("COM/dev/ttyNONE", "9600", "");
        const std::string moved = vexo_test::ReadFile(other.file("moved.txt"));
        EXPECT_NE(moved.find("[OpenDevice(PortType = COM/dev/ttyNONE, PortPara = 9600, ExtendPara = )]"),
                  std::string::npos);
        EXPECT_NE(moved.find("DeviceOpen.cpp|"), std::string::npos) << "the front library's own banner";
        EXPECT_NE(moved.find("Devices.cpp|"), std::string::npos) << "and the protocol library's";
    }
    FrontTree tree;
    tree.Write("log.txt", "");
    tree.Load();
    const std::string log = vexo_test::ReadFile(tree.lib("log.txt"));
    EXPECT_NE(log.find("===========[LoadTelvane(DllFileName = " + tree.lib("libTelvane.so") + ")]==========="),
              std::string::npos);
    EXPECT_NE(log.find("[LoadTelvaneKeyboard(DllFileName = " + tree.lib("libTelvaneKeyboard.so") + ")]"),
              std::string::npos);
}

/* The files beside the library are found through its folder when the folder
 * and its terminator fit the 512 bytes kept for it: a folder of 511
 * characters gives the protocol library beside it. A folder of 512 is not
 * kept, and those files are then named bare: the log file is the current
 * directory's. The long folder ends in a link to the tree's own. */
TEST(FrontLibrary, AFolderThatFillsItsBufferIsNotKept) {
    for (const size_t length : {size_t(511), size_t(512)}) {
        SCOPED_TRACE(length);
        FrontTree tree;
        std::string folder = tree.root();
        while (length - folder.size() > 203) {
            folder += "/" + std::string(200, 'd');
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        }
        folder += "/" + std::string(length - folder.size() - 2, 'L');
        ASSERT_EQ(symlink((tree.root() + "/lib").c_str(), folder.c_str()), 0);
        folder += "/";
        ASSERT_EQ(folder.size(), length);
        vexo_test::TempDir cwd;
        vexo_test::WriteFile(cwd.file("log.txt"), "");
        char previous[4096] = {0};
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(cwd.path().c_str()), 0);
        void* handle = dlopen((folder + "libCardeon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        const std::string error = handle ? "" : dlerror();
        char version[64] = {0}, description[64] = {0};
        if (handle) {
            auto info = reinterpret_cast<InfoFn*>(dlsym(handle, "GetLibraryInfo"));
            if (info) info(version, description);
            dlclose(handle);
        }
        ASSERT_EQ(chdir(previous), 0);
        ASSERT_NE(handle, nullptr) << error;
        const std::string here = vexo_test::ReadFile(cwd.file("log.txt"));
        if (length == 511) {
            EXPECT_STREQ(version, "V3.20.18") << "the protocol library beside it";
            EXPECT_EQ(here, "");
        } else {
            EXPECT_NE(here.find("[LoadTelvane(DllFileName = libTelvane.so)]"), std::string::npos);
        }
    }
}

}  // namespace
