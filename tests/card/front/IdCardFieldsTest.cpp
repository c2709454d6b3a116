/* The field getters in the three encodings and the photo output forms. */
#include <gtest/gtest.h>

#include <cstring>

#include "CardData.h"
#include "IdCardSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

struct Card {
    FrontTree tree;
    std::unique_ptr<PtyTerminal> terminal;
    Card(const emu::IdHolder& holder, unsigned char encoding, const Bytes& photo = PortraitMessage()) {
        tree.Write("Cardeon.ini", SerialSection(1));
        emu::TerminalOptions o;
        o.cards.holder = holder;
        o.cards.photo = photo;
        terminal = std::make_unique<PtyTerminal>(o);
        tree.Load();
        EXPECT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""), 0);
        EXPECT_EQ(tree.Fn<IdReadFn>("IdReadCard")(0, encoding, nullptr, 0), 0);
    }
    /* The getter's bytes up to the first zero byte (zero unit in UTF-16LE). */
    std::string Get(const char* name, bool wide, int* result = nullptr) {
        unsigned char out[256] = {0};
        const int r = tree.Fn<GetterFn>(name)(out);
        if (result) *result = r;
        size_t n = 0;
        if (wide) {
            while (out[n] || out[n + 1]) n += 2;
        } else {
            n = std::strlen(reinterpret_cast<char*>(out));
        }
        return std::string(reinterpret_cast<char*>(out), n);
    }
};

const char* const kGetters[14] = {"IdCardGetTypeFlag", "IdCardGetName",     "IdCardGetNameEn",    "IdCardGetGender",
                                  "IdCardGetGenderId", "IdCardGetNation",   "IdCardGetNationId",  "IdCardGetBirthDate",
                                  "IdCardGetAddress",  "IdCardGetIdNumber", "IdCardGetSignOrgan", "IdCardGetBeginTerm",
                                  "IdCardGetValidTerm", "IdCardGetVersion"};

TEST(IdFields, EveryGetterInEveryEncodingOfEveryKind) {
    for (const emu::IdHolder& holder : {emu::ResidentHolder(), emu::ForeignerHolder(), emu::HmtHolder()}) {
        const std::vector<std::string> expected = ExpectedTextFields(holder);
        for (unsigned char encoding : {1, 2, 3}) {
            SCOPED_TRACE(holder.name + " in encoding " + std::to_string(encoding));
            Card card(holder, encoding);
            for (int i = 0; i < 14; ++i) {
                int result = 0;
                const std::string got = card.Get(kGetters[i], encoding == 2, &result);
                const std::string want = encoding == 1 ? Gb(expected[size_t(i)])
                                         : encoding == 2 ? Utf16(expected[size_t(i)])
                                                         : expected[size_t(i)];
                EXPECT_EQ(got, want) << kGetters[i];
                // A field that the kind lacks answers -1 and writes nothing.
                if (expected[size_t(i)].empty() && i != 5) EXPECT_EQ(result, -1) << kGetters[i];
            }
        }
    }
}

TEST(IdFields, NationAndGenderWords) {
    struct Case {
        std::string nation, sex, nationName, genderWord;
    } cases[] = {{"01", "1", "汉", "男"},    {"13", "2", "瑶", "女"},     {"97", "0", "其他", "未知"},
                 {"57", "9", "", "未说明"}, {"60", "", "亻革家人", "未说明"}, {"-1", "1", "", "男"}};
    for (const Case& c : cases) {
        emu::IdHolder h = emu::ResidentHolder();
        h.nation = c.nation;
        h.sex = c.sex;
        for (unsigned char encoding : {1, 2}) {
            SCOPED_TRACE(c.nation + " " + std::to_string(encoding));
            Card card(h, encoding);
            int result = 9;
            const std::string name = card.Get("IdCardGetNation", encoding == 2, &result);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(name, encoding == 1 ? Gb(c.nationName) : Utf16(c.nationName));
            EXPECT_EQ(card.Get("IdCardGetGender", encoding == 2), encoding == 1 ? Gb(c.genderWord) : Utf16(c.genderWord));
        }
    }
    emu::IdHolder foreigner = emu::ForeignerHolder();
    foreigner.nation = "ZZZ";
    Card card(foreigner, 1);
    int result = 9;
    EXPECT_EQ(card.Get("IdCardGetNation", false, &result), "");
    EXPECT_EQ(result, 0);
}

TEST(IdFields, InnerBlanksStayAndFillingBlanksGo) {
    emu::IdHolder h = emu::ResidentHolder();
    h.name = "Ab  Cd";
    Card gb(h, 1), wide(h, 2);
    EXPECT_EQ(gb.Get("IdCardGetName", false), "Ab  Cd");
    EXPECT_EQ(wide.Get("IdCardGetName", true), Utf16("Ab  Cd"));
}

TEST(IdPhoto, FilesInTheFormTheirNameAsks) {
    Card card(emu::ResidentHolder(), 1);
    auto file = card.tree.Fn<int(const char*)>("IdCardGetPhotoFile");
    vexo_test::TempDir out;
    const std::string message = [] {
        const Bytes m = PortraitMessage();
        return std::string(m.begin(), m.end());
    }();
    EXPECT_EQ(file(out.file("photo.WLT").c_str()), 0);
    EXPECT_EQ(vexo_test::ReadFile(out.file("photo.WLT")), message);

    EXPECT_EQ(file(out.file("photo.bmp").c_str()), 0);
    const std::string bmp = vexo_test::ReadFile(out.file("photo.bmp"));
    ASSERT_EQ(bmp.size(), 38862u);
    EXPECT_EQ(ToHex(reinterpret_cast<const unsigned char*>(bmp.data()) + 2, 4), "CE970000");
    EXPECT_EQ(vexo_test::RunCommand("identify -format '%w %h %m' " + out.file("photo.bmp")), "102 126 BMP3");

    EXPECT_EQ(file(out.file("photo.JPG").c_str()), 0);
    EXPECT_FALSE(vexo_test::FileExists(out.file("photo.bmp"))) << "the picture file is removed after the JPEG";
    const std::string jpeg = vexo_test::ReadFile(out.file("photo.jpg"));
    const DecodedJpeg picture = DecodeJpeg(jpeg);
    ASSERT_EQ(picture.width, 102);
    // The JPEG shows the BMP's picture upright: compare its top row with the
    // BMP's last stored row (BGR).
    long difference = 0;
    const unsigned char* top = reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + 125 * 308;
    for (int x = 0; x < 102; ++x)
        for (int c = 0; c < 3; ++c) difference += std::abs(int(picture.rgb[size_t(x * 3 + c)]) - int(top[x * 3 + 2 - c]));
    EXPECT_LT(difference / (102 * 3), 12);
}

TEST(IdPhoto, ANameWithoutAKnownExtensionWritesNothing) {
    Card card(emu::ResidentHolder(), 1);
    auto file = card.tree.Fn<int(const char*)>("IdCardGetPhotoFile");
    vexo_test::TempDir out;
    EXPECT_EQ(file(out.file("photo.png").c_str()), -2);
    EXPECT_FALSE(vexo_test::FileExists(out.file("photo.bmp")));
    ::mkdir(out.file("a.b").c_str(), 0755);
    EXPECT_EQ(file(out.file("a.b/photo").c_str()), -2);
    EXPECT_FALSE(vexo_test::FileExists(out.file("a.bmp")));
    EXPECT_EQ(file(out.file("photo").c_str()), -2);
    EXPECT_EQ(file(out.file("no/dir/photo.bmp").c_str()), -13);
    EXPECT_EQ(file(out.file("no/dir/photo.wlt").c_str()), -13);
}

TEST(IdPhoto, BufferFormsAndAMissingDecoder) {
    Card card(emu::ResidentHolder(), 1);
    auto buffer = card.tree.Fn<PhotoBufferFn>("IdCardGetPhotoBuffer");
    std::vector<unsigned char> photo(40000);
    long length = 0;
    EXPECT_EQ(buffer(2, photo.data(), &length), 0);
    EXPECT_EQ(length, 38862);
    EXPECT_EQ(buffer(1, photo.data(), &length), 0);
    EXPECT_EQ(length, long(emu::kIdPhotoSize));
    EXPECT_EQ(buffer(0, photo.data(), &length), -2);
    EXPECT_EQ(buffer(4, photo.data(), &length), -2);
}

TEST(IdPhoto, WithoutTheDecoderOnlyThePhotoMessageIsGiven) {
    FrontTree tree;
    tree.Remove("libWelkor.so");
    tree.Write("Cardeon.ini", SerialSection(1));
    emu::TerminalOptions o;
    o.cards.photo = PortraitMessage();
    PtyTerminal terminal(o);
    tree.Load();
    ASSERT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""), 0);
    ASSERT_EQ(tree.Fn<IdReadFn>("IdReadCard")(0, 1, nullptr, 0), 0);
    auto buffer = tree.Fn<PhotoBufferFn>("IdCardGetPhotoBuffer");
    std::vector<unsigned char> photo(40000);
    long length = 0;
    vexo_test::TempDir out;
    EXPECT_EQ(buffer(2, photo.data(), &length), -11);
    EXPECT_EQ(buffer(3, photo.data(), &length), -11);
    EXPECT_EQ(tree.Fn<int(const char*)>("IdCardGetPhotoFile")(out.file("p.jpg").c_str()), -11);
    EXPECT_EQ(tree.Fn<int(const char*)>("IdCardGetPhotoFile")(out.file("p.wlt").c_str()), 0);
}

}  // namespace
