/* The toolkit's timer (processor time, not wall clock), debug image names
 * and files, the scaled result copy and the %-doubling formatter. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ImvaDebug.h"
#include "Zek/Zek.h"

namespace {

using namespace imva;

/* Burns processor time until `ms` of it has passed. */
void Burn(int64_t ms) {
    // On POSIX, CLOCKS_PER_SEC is 1000000, so one millisecond is 1000 ticks. clock() counts the
    // whole process, with the time of its other threads.
    const clock_t end = clock() + clock_t(ms * (CLOCKS_PER_SEC / 1000));
    // volatile keeps the additions in the loop as real work.
    volatile uint64_t x = 0;
    while (clock() < end) x = x + 1;
}

TEST(ZekCheckTimeout, CountsProcessorTimeSinceTheSlotsLastCheck) {
    // This call only starts the slot afresh, so its result is ignored: an earlier test may have
    // left any start time there.
    ZekCheckTimeout(0, 0);
    EXPECT_EQ(ZekCheckTimeout(0, 5000), 0) << "two checks in a row";
    usleep(60 * 1000); /* waiting costs no processor time */
    EXPECT_EQ(ZekCheckTimeout(0, 50), 0);
    Burn(60);
    // The check before it restarted the slot, so only the 60 ms burnt here count against the limit
    // of 50.
    EXPECT_EQ(ZekCheckTimeout(0, 50), 1);
    EXPECT_EQ(ZekCheckTimeout(2, 0), 0) << "no third slot";
}

// Gives a test its own debug folder. The folder setting is global, so the destructor clears it
// again; otherwise later tests would write into a folder that is gone.
struct Folder {
    std::string path;
    Folder() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/zekdebugXXXXXX";
        path = mkdtemp(t);
        path += "/";
        SetFixedFolder(path.c_str());
    }
    ~Folder() {
        SetFixedFolder("");
        std::string cmd = "rm -rf '" + path + "'";
        (void)!system(cmd.c_str());
    }
    bool Has(const std::string& name) const {
        struct stat st;
        return stat((path + name).c_str(), &st) == 0;
    }
};

TEST(ZekDebugImageName, NameModes) {
    Folder f;
    char buf[kZekPathSize];
    EXPECT_EQ(std::string(ZekDebugImageName(buf, sizeof buf, 1, 7, "a.tif")), f.path + "a.tif");
    EXPECT_EQ(std::string(ZekDebugImageName(buf, sizeof buf, 2, 7, "a.tif")), f.path + "_a.tif");
    EXPECT_EQ(std::string(ZekDebugImageName(buf, sizeof buf, 4, 7, "a.tif")), f.path + "0007_a.tif");
    EXPECT_EQ(std::string(ZekDebugImageName(buf, sizeof buf, 8, 12, "a.tif")), f.path + "0012_a.tif");
    // The modes are single values and not flags to combine: 3 is refused instead of acting as 1
    // and 2 together.
    EXPECT_EQ(std::string(ZekDebugImageName(buf, sizeof buf, 3, 7, "a.tif")), "");
    /* A path that does not fit 256 bytes is no path, not a cut one. */
    const std::string longName(300, 'n');
    EXPECT_EQ(std::string(ZekDebugImageName(buf, sizeof buf, 1, 0, longName.c_str())), "");
}

TEST(ZekDebugImageName, NothingWithoutADebugFolder) {
    SetFixedFolder("");
    char buf[kZekPathSize];
    EXPECT_EQ(std::string(ZekDebugImageName(buf, sizeof buf, 1, 0, "x.tif")), "");
    const uint8_t px[4] = {1, 2, 3, 4};
    // Saving without a folder counts as success, so callers need no check of their own before a
    // debug save.
    EXPECT_EQ(ZekSaveDebugImage(px, 2, 2, 200, 8, 1, 0, "zek_nowhere.tif"), 0);
    struct stat st;
    EXPECT_NE(stat("zek_nowhere.tif", &st), 0) << "never into the working folder";
}

TEST(ZekSaveDebugImage, DepthsAndTheScaledCopy) {
    Folder f;
    // 48 bytes cover the largest image saved from it, 4 x 4 pixels at 3 bytes each.
    const uint8_t px[3 * 4 * 4] = {};
    EXPECT_EQ(ZekSaveDebugImage(px, 4, 4, 200, 24, 1, 0, "rgb.tif"), 0);
    EXPECT_EQ(ZekSaveDebugImage(px, 4, 4, 200, 1, 1, 0, "bw.tif"), 0);
    // A depth of 16 also returns 0, so only the absent file shows that nothing was saved.
    EXPECT_EQ(ZekSaveDebugImage(px, 4, 4, 200, 16, 1, 0, "sixteen.tif"), 0);
    EXPECT_TRUE(f.Has("rgb.tif"));
    EXPECT_TRUE(f.Has("bw.tif"));
    EXPECT_FALSE(f.Has("sixteen.tif"));
    const uint8_t src[6] = {200, 64, 0, 255, 9, 64};
    uint8_t* copy = nullptr;
    const uint64_t group = 0x77;
    // With a first argument of 0 the call returns -5 and copy stays null.
    EXPECT_EQ(ZekSaveScaledDebugImage(0, 2, src, &copy, 3, 2, 200, 64, 255, 500, 1, "r.tif", group), -5);
    EXPECT_EQ(copy, nullptr);
    ASSERT_EQ(ZekSaveScaledDebugImage(1, 2, src, &copy, 3, 2, 200, 64, 255, 500, 1, "r.tif", group), 0);
    // Pixels equal to 64 become 255 unscaled. The others are multiplied by 500 / 1000 and cut: 255
    // gives 127 and 9 gives 4.
    const uint8_t expect[6] = {100, 255, 0, 127, 4, 255};
    EXPECT_EQ(memcmp(copy, expect, 6), 0);
    EXPECT_EQ(src[0], 200);
    EXPECT_TRUE(f.Has("0000_r.tif"));
    /* The scale wraps to the low 8 bits of the quotient. */
    ASSERT_EQ(ZekSaveScaledDebugImage(1, 2, src, &copy, 3, 2, 200, 64, 1, 2000, 2, "r.tif", group), 0);
    // 200 * 2000 / 1000 = 400, and 400 - 256 = 144 is what the byte holds.
    EXPECT_EQ(copy[0], uint8_t(400));
    ZekFreeGroup(2, group);
}

TEST(ZekFormatString, DoublesPercentSigns) {
    char out[16];
    // Filling the buffer first makes a missing terminator show up as trailing x characters.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(std::string(ZekFormatString(out, 5, "%s", "a%b")), "a%%b");
    // A doubled sign is written whole or not at all. After the a, both signs and the terminator
    // would need 4 bytes, so with 3 the text ends before them; a lone sign would be read as the
    // start of a conversion if the result served as a format.
    EXPECT_EQ(std::string(ZekFormatString(out, 3, "%s", "a%b")), "a");
    EXPECT_EQ(std::string(ZekFormatString(out, 4, "%s", "a%b")), "a%%");
    EXPECT_EQ(ZekFormatString(out, 0, "%s", "a"), nullptr);
    EXPECT_EQ(std::string(ZekFormatString(out, 16, "%s_Result.tif", "D")), "D_Result.tif");
    /* A text past the 256-byte work buffer is cut, not overrun. */
    const std::string big(400, 'q');
    char wide[512];
    // 255 characters and the terminator fill the work buffer, though the target could hold more.
    EXPECT_EQ(std::string(ZekFormatString(wide, sizeof wide, "%s", big.c_str())), big.substr(0, 255));
}

}  // namespace
