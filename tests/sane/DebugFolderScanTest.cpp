/* Debug folders another user planted, met by a user who turns debugging on
 * as the manual page says: the drivers' folder (/tmp/DrvLog under the test's
 * system root) through ~/.config/OvrLLD/Debug.conf with the page images on,
 * or the backend's ~/Imva_LOG through SANE_DEBUG_VEXO_ADV. scanimage scans
 * the JPEG model's pages, which the low-level driver decodes with the image
 * library's dumps on. A folder that is not the user's own with mode 0700 is
 * refused with a message and nothing is written into it; in the user's own
 * folder, files planted there are left alone while the other log and dump
 * files are written. The pages are scanned either way. Another user's files
 * and folders need root (chown to nobody); without it those cases are
 * skipped with a note, and the others plant what a user can: a folder of the
 * wrong mode, a symbolic link and second names of files elsewhere. */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "EmulatedScanner.h"

using namespace vexo_test;
namespace fs = std::filesystem;

namespace {

/* Names of the drivers' and the image library's log and dump files. */
const std::vector<std::string> kAllNames = {"OvrDrv.txt", "DebugLog.Log", "ImvaJpegDE_0000_pSrc.jpg",
                                            "ImvaJpegDE_Current_pSrc.jpg"};
/* Planted in a folder of the user's own: the other two are the user's to write. */
const std::vector<std::string> kSomeNames = {"DebugLog.Log", "ImvaJpegDE_0000_pSrc.jpg"};

uid_t Nobody() {
    const struct passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

void MakeFolder(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

/* An empty file anyone may write, of another user when `foreign`. */
void PlantFile(const std::string& path, bool foreign) {
    WriteFile(path, "");
    ASSERT_EQ(chmod(path.c_str(), 0666), 0) << path;
    if (foreign) ASSERT_EQ(chown(path.c_str(), Nobody(), Nobody()), 0) << path;
}

/* A folder of that mode holding the names as empty files anyone may write. */
void PlantFolder(const std::string& folder, mode_t mode, const std::vector<std::string>& names, bool foreign) {
    MakeFolder(folder, mode);
    for (const auto& n : names) PlantFile(folder + "/" + n, foreign);
}

struct Plant {
    std::string folder;  /* the debug folder the user's run is given */
    std::string open;    /* a folder anyone may write, outside it */
};

struct PlantCase {
    const char* what;
    bool backend;        /* ~/Imva_LOG by the backend's debug level; else the drivers' folder */
    bool needsRoot;      /* plants another user's files or folder */
    bool folderRefused;  /* the whole folder is refused; else only the planted files */
    void (*plant)(const Plant& p);
};

const PlantCase kCases[] = {
    {"another user's folder of mode 0777 with that user's empty files", false, true, true,
     [](const Plant& p) {
         PlantFolder(p.folder, 0777, kAllNames, true);
         ASSERT_EQ(chown(p.folder.c_str(), Nobody(), Nobody()), 0);
     }},
    {"another user's private folder (mode 0700) with that user's empty files", false, true, true,
     [](const Plant& p) {
         PlantFolder(p.folder, 0700, kAllNames, true);
         ASSERT_EQ(chown(p.folder.c_str(), Nobody(), Nobody()), 0);
     }},
    {"a folder of the user's own of mode 0777", false, false, true,
     [](const Plant& p) { PlantFolder(p.folder, 0777, kAllNames, false); }},
    {"a symbolic link to a folder anyone may write", false, false, true,
     [](const Plant& p) {
         PlantFolder(p.open, 0777, kAllNames, false);
         fs::create_directories(fs::path(p.folder).parent_path());
         ASSERT_EQ(symlink(p.open.c_str(), p.folder.c_str()), 0);
     }},
    {"a private folder holding another user's empty files", false, true, false,
     [](const Plant& p) { PlantFolder(p.folder, 0700, kSomeNames, true); }},
    {"a private folder holding second names of files anyone may write", false, false, false,
     [](const Plant& p) {
         MakeFolder(p.folder, 0700);
         PlantFolder(p.open, 0777, kSomeNames, false);
         for (const auto& n : kSomeNames)
             ASSERT_EQ(link((p.open + "/" + n).c_str(), (p.folder + "/" + n).c_str()), 0);
     }},
    {"the backend's ~/Imva_LOG, a symbolic link to a folder anyone may write", true, false, true,
     [](const Plant& p) {
         PlantFolder(p.open, 0777, kAllNames, false);
         ASSERT_EQ(symlink(p.open.c_str(), p.folder.c_str()), 0);
     }},
};

off_t SizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

TEST(SaneDebugFolders, APlantedFolderOrFileGetsNeitherLogNorPage) {
    /* The user's own settings file decides, not one the environment names. */
    unsetenv("XDG_CONFIG_HOME");
    for (const PlantCase& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("not root: another user's files cannot be planted: case \"%s\" skipped\n", c.what);
            continue;
        }
        EmulatedScanner scanner;
        const std::string home = scanner.env.Home();
        Plant p{c.backend ? home + "/Imva_LOG" : scanner.env.Root() + "/sysroot/tmp/DrvLog",
                scanner.env.Root() + "/open"};
        c.plant(p);
        if (::testing::Test::HasFatalFailure()) return;
        if (c.backend) {
            setenv("SANE_DEBUG_VEXO_ADV", "1", 1);
        } else {
            /* Level 5 with the page images (0x4000000F), the log folder left at its default. */
            fs::create_directories(home + "/.config/OvrLLD");
            WriteFile(home + "/.config/OvrLLD/Debug.conf", "DebugLevel 1073741839\n");
            chmod((home + "/.config/OvrLLD/Debug.conf").c_str(), 0600);
        }
        std::string err;
        const int status = scanner.Scanimage("--model CRm140J --feeder 2",
                                             "--source 'ADF Front' --mode Gray --resolution 150 -x 60 -y 80 "
                                             "--autocropdeskew=no --batch=page%d.pnm",
                                             &err);
        unsetenv("SANE_DEBUG_VEXO_ADV");

        /* The pages are scanned. */
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
        for (int k = 0; k < 2 && !::testing::Test::HasFailure(); ++k)
            ExpectSourcePage(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm"), 150, k,
                             vexo_emu::Side::Front, false);
        /* Nothing reached a planted file, wherever it lies. */
        for (const std::string& folder : {p.folder, p.open})
            for (const auto& n : c.folderRefused ? kAllNames : kSomeNames)
                EXPECT_LE(SizeOf(folder + "/" + n), 0) << folder << "/" << n;
        if (c.folderRefused) {
            EXPECT_NE(err.find("debug folder " + p.folder + "/ refused"), std::string::npos) << err;
            /* Nothing new in the folder (or where its link leads). */
            const std::string target = fs::is_symlink(p.folder) ? p.open : p.folder;
            size_t files = 0;
            for (const auto& e : fs::directory_iterator(target)) files += e.path().filename() != "Debug.conf";
            EXPECT_EQ(files, kAllNames.size()) << target;
        } else {
            /* The planted files are named on the standard error, not once a message. */
            for (const auto& n : kSomeNames) {
                const std::string line = "debug file " + p.folder + "/" + n + " refused (";
                size_t count = 0;
                for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++count;
                EXPECT_GE(count, 1u) << n << "\n" << err;
                EXPECT_LE(count, 2u) << n << "\n" << err;
            }
            /* The user's own folder: the names nobody planted are the user's log and dump. */
            for (const char* n : {"OvrDrv.txt", "ImvaJpegDE_Current_pSrc.jpg"}) {
                EXPECT_GT(SizeOf(p.folder + "/" + n), 0) << n;
                struct stat st;
                EXPECT_TRUE(stat((p.folder + "/" + n).c_str(), &st) == 0 && (st.st_mode & 0777) == 0600) << n;
            }
        }
        if (::testing::Test::HasFailure()) return;
    }
}
