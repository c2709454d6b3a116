/* The HID library's photo entry: records decode into the caller's BMP with
 * the same header as the ID-card reader library's and pixels within the
 * integer conversion's difference, the row padding left as the caller had
 * it; records it cannot decode give their code and write nothing; and both
 * libraries loaded into one process, beside a host that defines some of
 * their names, decode with their own builds. */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DevicePhotos.h"
#include "FailingAllocations.h"
#include "Trm55hid.h"
#include "WltSteps.h"

using device_test::Record;

/* The host's own functions under step names of the two libraries, exported
 * from this program: the libraries' decodes must keep calling their own. */
static int hostCalls = 0;
extern "C" __attribute__((visibility("default"))) int WltDecodeSetup(void*) { return ++hostCalls, 0; }
extern "C" __attribute__((visibility("default"))) int launchCallTyp1Fun(void*) { return ++hostCalls, 0; }
extern "C" __attribute__((visibility("default"))) int64_t ReadFromStream(const unsigned char*, void*, int64_t) {
    return ++hostCalls, 0;
}

namespace {

std::vector<uint8_t> Dewlt(const Record& record, int expected, uint8_t fill = 0xEE) {
    std::vector<uint8_t> bmp(device_test::kBmpSize, fill);
    EXPECT_EQ(Trm55HID_Dewlt(record.data(), bmp.data()), expected);
    return bmp;
}

TEST(TrmPhoto, RecordDecodesIntoTheCallersBmpPaddingUntouched) {
    const std::vector<uint8_t> bmp = Dewlt(device_test::PortraitRecord(), 1);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[2] | bmp[3] << 8 | bmp[4] << 16, 38862);
    EXPECT_EQ(bmp[18], 102);
    EXPECT_EQ(bmp[22], 126);
    EXPECT_EQ(bmp[28], 24);
    for (int row = 0; row < 126; ++row) {
        EXPECT_EQ(bmp[54 + row * 308 + 306], 0xEE) << row;
        EXPECT_EQ(bmp[54 + row * 308 + 307], 0xEE) << row;
    }
}

/* The largest difference per channel (R, G, B) of two pictures. */
std::array<int, 3> ChannelDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::array<int, 3> most{};
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        most[i % 3] = std::max(most[i % 3], std::abs(int(a[i]) - int(b[i])));
    return most;
}

/* The integer conversion truncates each product by itself: R and B stay
 * within one of the floating-point forms, G (two truncated products) within
 * two, e.g. Y 100, Cb 130, Cr 129 gives G 100 here and 98 in doubles. A grey
 * picture comes out as R = G = B, equal to libWelkor's. */
TEST(TrmPhoto, PictureAgreesWithLibWelkorWithinTheIntegerConversion) {
    const Record colour = device_test::PortraitRecord(false, 3, true);
    const std::array<int, 3> most =
        ChannelDifferences(device_test::BmpPicture(Dewlt(colour, 1).data()), device_test::WelkorPicture(colour));
    EXPECT_LE(most[0], 1);
    EXPECT_LE(most[1], 2);
    EXPECT_LE(most[2], 1);
    const Record grey = device_test::PortraitRecord(true, 3, true);
    const std::vector<uint8_t> picture = device_test::BmpPicture(Dewlt(grey, 1).data());
    EXPECT_EQ(picture, device_test::WelkorPicture(grey));
    for (size_t i = 0; i < picture.size(); i += 3) {
        ASSERT_EQ(picture[i], picture[i + 1]) << i;
        ASSERT_EQ(picture[i], picture[i + 2]) << i;
    }
}

TEST(TrmPhoto, RecordsItCannotDecodeWriteNothing) {
    const Record plain = device_test::PortraitRecord();
    Record unmarked = plain;
    unmarked[6] = '3';
    EXPECT_EQ(Dewlt(unmarked, -4), std::vector<uint8_t>(device_test::kBmpSize, 0xEE));
    /* No scrambled form here: a scrambled record lacks the marks. */
    EXPECT_EQ(Dewlt(welkor_enc::ScrambleRecord(plain), -4), std::vector<uint8_t>(device_test::kBmpSize, 0xEE));
    /* Colour types 0 and 2 end no process: the record is refused. */
    for (int type : {0, 2}) {
        Record record = plain;
        record[10] = uint8_t(((record[10] ^ 0x3C) & 0x3F) | type << 6) ^ 0x3C;
        EXPECT_EQ(Dewlt(record, -1), std::vector<uint8_t>(device_test::kBmpSize, 0xEE)) << type;
    }
    unsigned char* rgb = nullptr;
    EXPECT_EQ(WltDecode(plain.data(), &rgb), 1);
    ASSERT_NE(rgb, nullptr);
    std::free(rgb);
    EXPECT_EQ(WltDecode(plain.data(), nullptr), 1);
}

/* The bitmap writer's size is 0 until the bitmap is written: without the
 * memory for its row table nothing is written and the size stays 0. */
TEST(TrmPhoto, ABitmapWithoutMemoryKeepsSizeZeroAndWritesNothing) {
    const std::vector<uint8_t> rows(size_t(102) * 126 * 3, 0x40);
    std::vector<uint8_t> bmp(device_test::kBmpSize, 0xEE);
    int size = -5;
    {
        vexo_test::FailAllocations failing;
        makeBitmap(102, 126, rows.data(), bmp.data(), &size);
    }
    EXPECT_EQ(size, 0);
    EXPECT_EQ(bmp, std::vector<uint8_t>(device_test::kBmpSize, 0xEE));
    makeBitmap(102, 126, rows.data(), bmp.data(), &size);
    EXPECT_EQ(size, device_test::kBmpSize);
}

TEST(TrmPhoto, FileExtensionsAtTheFirstDot) {
    char out[64];
    EXPECT_EQ(GetFileExtension("photo.wlt", out), 0);
    EXPECT_STREQ(out, "wlt");
    EXPECT_EQ(GetFileExtension("photo.w", out), 0);
    EXPECT_STREQ(out, "w");
    EXPECT_EQ(GetFileExtension("a.bmp.wlt", out), 0);
    EXPECT_STREQ(out, "bmp");
    EXPECT_EQ(GetFileExtension("photo", out), -1);
    EXPECT_EQ(GetFileExtension(nullptr, out), -1);
    EXPECT_EQ(ReplaceFileExtension("photo.wlt", out, ".bmp"), 0);
    EXPECT_STREQ(out, "photo.bmp");
    EXPECT_EQ(ReplaceFileExtension("photo", out, ".bmp"), 0);
    EXPECT_STREQ(out, "photo.bmp");
    EXPECT_EQ(ReplaceFileExtension(nullptr, out, ".bmp"), -1);
}

/* Both libraries loaded with their names visible to each other: each one's
 * decoder steps stay its own (the HID library's is the 32-bit, integer
 * build), so their pictures differ where the builds do, and neither binds
 * the other's exports. */
TEST(TrmPhoto, BothLibrariesInOneProcessDecodeWithTheirOwnBuilds) {
    void* fqx = dlopen(FQXRAROD_SO_PATH, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(fqx, nullptr) << dlerror();
    void* trm = dlopen(TRM55HID_SO_PATH, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(trm, nullptr) << dlerror();
    using GetBmp = unsigned char* (*)(const unsigned char*);
    using DewltFn = int (*)(const unsigned char*, unsigned char*);
    using Delete = void (*)(void*);
    auto get_bmp = reinterpret_cast<GetBmp>(dlsym(fqx, "GetBMP"));
    auto dewlt = reinterpret_cast<DewltFn>(dlsym(trm, "Trm55HID_Dewlt"));
    ASSERT_TRUE(get_bmp && dewlt);
    EXPECT_NE(dlsym(fqx, "deleteStrStream"), dlsym(trm, "deleteStrStream"));
    (void)reinterpret_cast<Delete>(dlsym(trm, "deleteStrStream"));
    for (const char* step : {"WltDecodeSetup", "launchCallTyp1Fun"}) {
        void* own = dlsym(trm, step);
        EXPECT_NE(own, nullptr) << step;
        EXPECT_NE(own, dlsym(RTLD_DEFAULT, step)) << step << ": the host's";
    }
    /* The ID-card reader library's marker test reads the section through
     * its own stream reader. */
    using MarkerTest = int (*)(unsigned char*, WltQmDecoder*);
    auto marker_test = reinterpret_cast<MarkerTest>(dlsym(fqx, "Check_6FH_Flag"));
    auto* read_position = static_cast<int64_t*>(dlsym(fqx, "iStreamReadPos"));
    ASSERT_TRUE(marker_test && read_position);
    EXPECT_NE(dlsym(fqx, "ReadFromStream"), dlsym(RTLD_DEFAULT, "ReadFromStream"));
    unsigned char section[4] = {0x6F, 1, 2, 3};
    WltQmDecoder decoder{};
    *read_position = 0;
    EXPECT_EQ(marker_test(section, &decoder), 1);
    EXPECT_EQ(*read_position, 1);

    const Record record = device_test::PortraitRecord(false, 3, true);
    for (int round = 0; round < 2; ++round) {
        const unsigned char* ours = get_bmp(record.data());
        ASSERT_NE(ours, nullptr);
        const std::vector<uint8_t> fqx_bmp(ours, ours + device_test::kBmpSize);
        std::vector<uint8_t> trm_bmp(device_test::kBmpSize, 0);
        ASSERT_EQ(dewlt(record.data(), trm_bmp.data()), 1);
        EXPECT_EQ(std::vector<uint8_t>(fqx_bmp.begin(), fqx_bmp.begin() + 54),
                  std::vector<uint8_t>(trm_bmp.begin(), trm_bmp.begin() + 54));
        const std::array<int, 3> most =
            ChannelDifferences(device_test::BmpPicture(fqx_bmp.data()), device_test::BmpPicture(trm_bmp.data()));
        EXPECT_LE(most[1], 2);
        EXPECT_GT(most[1], 0) << "the two builds convert colours differently";
    }
    EXPECT_EQ(hostCalls, 0);
    dlclose(trm);
    dlclose(fqx);
}


/* The library's set-up and output steps refuse a context that is not a
 * decode's with 0, and run nothing. */
TEST(TrmPhoto, StepsRefuseAContextThatIsNoDecodes) {
    void* trm = dlopen(TRM55HID_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(trm, nullptr) << dlerror();
    using Step = int (*)(void*);
    for (const char* name : {"WltDecodeSetup", "launchCallTyp1Fun"}) {
        auto step = reinterpret_cast<Step>(dlsym(trm, name));
        ASSERT_NE(step, nullptr) << name;
        EXPECT_EQ(step(nullptr), 0) << name;
    }
    EXPECT_EQ(hostCalls, 0);
    dlclose(trm);
}

/* A shape of count 3 x 3 squares on a flat background. */
Record Squares(int count) {
    welkor_enc::Shape shape;
    shape.background[0] = 90;
    for (int i = 0; i < count; ++i) {
        welkor_enc::Contour square;
        square.x = 5 + 9 * (i % 10);
        square.y = 5 + 9 * (i / 10);
        square.codes = {0, 0, 2, 2, 4, 4, 6, 6};
        shape.contours.push_back(square);
    }
    welkor_enc::PhotoOptions options;
    welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(device_test::TestPortrait().picture, &shape, options);
    spec.data_length = welkor_enc::MaxDataLength(spec);
    return device_test::RecordOf(spec);
}

/* libWelkor and the ID-card reader library keep 20 contours, the HID
 * library 10; a shape with more is refused. */
TEST(TrmPhoto, ContourLimitsOfTheLibraries) {
    void* fqx = dlopen(FQXRAROD_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fqx, nullptr) << dlerror();
    auto get_bmp = reinterpret_cast<unsigned char* (*)(const unsigned char*)>(dlsym(fqx, "GetBMP"));
    ASSERT_NE(get_bmp, nullptr);
    const struct {
        int count;
        bool welkor, idreader, hidreader;
    } cases[] = {{10, true, true, true}, {11, true, true, false}, {20, true, true, false}, {21, false, false, false}};
    for (const auto& c : cases) {
        const Record record = Squares(c.count);
        EXPECT_EQ(!device_test::WelkorPicture(record).empty(), c.welkor) << c.count;
        EXPECT_EQ(get_bmp(record.data()) != nullptr, c.idreader) << c.count;
        std::vector<uint8_t> bmp(device_test::kBmpSize);
        EXPECT_EQ(Trm55HID_Dewlt(record.data(), bmp.data()), c.hidreader ? 1 : -1) << c.count;
    }
    dlclose(fqx);
}

}  // namespace
