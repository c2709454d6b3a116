/* Reading ID cards of the three kinds into the IdCardInfo record, through
 * the real protocol and port libraries and the emulated terminal. */
#include <gtest/gtest.h>

#include <cstring>

#include "CardData.h"
#include "IdCardSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

constexpr size_t kRecordSize = 102400;

/* The front library, opened on the emulated terminal. */
struct Reader {
    FrontTree tree;
    std::unique_ptr<PtyTerminal> terminal;
    IdReadFn* read = nullptr;
    explicit Reader(emu::CardSetup cards = {}, const std::string& extra = "") {
        tree.Write("Cardeon.ini", SerialSection(1, "/dev/ttyUSB0", extra));
        emu::TerminalOptions o;
        o.cards = std::move(cards);
        terminal = std::make_unique<PtyTerminal>(o);
        tree.Load();
        EXPECT_GT(tree.Fn<long(const char*, const char*, const char*)>("OpenDevice")("AUTO", "", ""), 0);
        read = tree.Fn<IdReadFn>("IdReadCard");
    }
    std::string Getter(const char* name) {
        unsigned char out[256] = {0};
        const int r = tree.Fn<GetterFn>(name)(out);
        return r == 0 ? std::string(reinterpret_cast<char*>(out)) : "(" + std::to_string(r) + ")";
    }
    std::string Photo(int form) {
        std::vector<unsigned char> photo(40000);
        long length = -1;
        const int r = tree.Fn<PhotoBufferFn>("IdCardGetPhotoBuffer")(form, photo.data(), &length);
        return r == 0 ? std::string(photo.begin(), photo.begin() + length) : std::to_string(r);
    }
};

emu::CardSetup Card(const emu::IdHolder& holder, const Bytes& photo = PortraitMessage()) {
    emu::CardSetup c;
    c.holder = holder;
    c.photo = photo;
    return c;
}

TEST(IdRead, EachKindGivesItsSixteenFieldsInGb18030) {
    for (const emu::IdHolder& holder : {emu::ResidentHolder(), emu::ForeignerHolder(), emu::HmtHolder()}) {
        SCOPED_TRACE(holder.name);
        Reader r(Card(holder));
        std::vector<char> record(kRecordSize, 0);
        ASSERT_EQ(r.read(0, 1, record.data(), 0), 0);
        const std::vector<std::string> fields = SplitRecord(FromGb(record.data()));
        ASSERT_EQ(fields.size(), 16u);
        const std::vector<std::string> expected = ExpectedTextFields(holder);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i;
        // Field 14: the photo as a JPEG of quality 70, the one the buffer call gives.
        const std::string jpeg = Unbase64(fields[14]);
        EXPECT_EQ(jpeg, r.Photo(3));
        const DecodedJpeg picture = DecodeJpeg(jpeg);
        EXPECT_EQ(picture.width, 102);
        EXPECT_EQ(picture.height, 126);
        EXPECT_EQ(fields[15], "");  // no fingerprint asked for
    }
}

TEST(IdRead, TheRecordInUtf16LeAndUtf8) {
    Reader r(Card(emu::ResidentHolder()));
    std::vector<char> gb(kRecordSize, 0);
    ASSERT_EQ(r.read(0, 1, gb.data(), 0), 0);
    const std::string utf8 = FromGb(gb.data());

    std::vector<char> wide(kRecordSize, 0x5A);
    ASSERT_EQ(r.read(0, 2, wide.data(), 0), 0);
    const std::string expected = Utf16(utf8);
    EXPECT_EQ(std::string(wide.data(), expected.size()), expected);
    EXPECT_EQ(wide[expected.size()], 0x5A) << "no terminating unit is written";
    EXPECT_EQ(wide[expected.size() + 1], 0x5A);

    std::vector<char> narrow(kRecordSize, 0x5A);
    ASSERT_EQ(r.read(0, 3, narrow.data(), 0), 0);
    EXPECT_EQ(std::string(narrow.data()), utf8);
    // The getters follow the encoding of the last read.
    unsigned char name[256] = {0};
    r.tree.Fn<GetterFn>("IdCardGetName")(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), emu::kIdName);
}

TEST(IdRead, CardTypeSelectsKindAndFingerprint) {
    Reader r(Card(emu::ResidentHolder()));
    std::vector<char> record(kRecordSize, 0);
    ASSERT_EQ(r.read(16, 1, record.data(), 0), 0);
    const std::vector<std::string> fields = SplitRecord(record.data());
    ASSERT_EQ(fields.size(), 16u);
    const Bytes fp = emu::IdFingerprint();
    EXPECT_EQ(Unbase64(fields[15]), std::string(fp.begin(), fp.end()));
    unsigned char buffer[4096];
    long length = 0;
    EXPECT_EQ(r.tree.Fn<int(unsigned char*, long*)>("IdCardGetFPBuffer")(buffer, &length), 0);
    EXPECT_EQ(length, long(fp.size()));

    // A resident card when only residence permits are wanted.
    EXPECT_EQ(r.read(2, 1, record.data(), 0), -15);
    EXPECT_EQ(r.Getter("IdCardGetName"), "(-1)");
    unsigned char ch[4096], ph[4096], f[4096];
    long chLen = 0, phLen = 0, fLen = 0;
    EXPECT_EQ(r.tree.Fn<RawFn>("IdCardGetRawInfo")(ch, &chLen, ph, &phLen, f, &fLen), 0);
    EXPECT_EQ(Bytes(ch, ch + chLen), emu::IdText());
    EXPECT_EQ(phLen, long(emu::kIdPhotoSize));
    EXPECT_EQ(fLen, 0);

    // Bad arguments: nothing is read and the store stays.
    r.terminal->Mark();
    EXPECT_EQ(r.read(4, 1, record.data(), 0), -2);
    EXPECT_EQ(r.read(0, 0, record.data(), 0), -2);
    EXPECT_EQ(r.read(0, 4, record.data(), 0), -2);
    EXPECT_TRUE(r.terminal->Requests().empty());
    EXPECT_EQ(r.tree.Fn<RawFn>("IdCardGetRawInfo")(ch, &chLen, ph, &phLen, f, &fLen), 0);
    EXPECT_EQ(chLen, 256);
}

TEST(IdRead, FingerprintsUpToTheLargestMessageGoWholeIntoTheRecord) {
    /* Base64 of 2,046 bytes fills 2,728 characters, of 2,047 and 2,048 (the
     * largest message) 2,732: the record holds each whole; a longer message
     * is refused and leaves the store empty. */
    for (const size_t size : {size_t(2046), size_t(2047), size_t(2048), size_t(2049)}) {
        SCOPED_TRACE(size);
        emu::CardSetup c = Card(emu::ResidentHolder());
        c.fingerprint.resize(size);
        for (size_t i = 0; i < size; ++i) c.fingerprint[i] = uint8_t(i * 29 + 11);
        Reader r(c);
        std::vector<char> record(kRecordSize, 0);
        unsigned char buffer[4096];
        long length = -1;
        if (size > 2048) {
            EXPECT_EQ(r.read(16, 1, record.data(), 0), -1);
            EXPECT_EQ(r.tree.Fn<int(unsigned char*, long*)>("IdCardGetFPBuffer")(buffer, &length), 0);
            EXPECT_EQ(length, 0);
            continue;
        }
        ASSERT_EQ(r.read(16, 1, record.data(), 0), 0);
        const std::vector<std::string> fields = SplitRecord(record.data());
        ASSERT_EQ(fields.size(), 16u);
        EXPECT_EQ(fields[15].size(), (size + 2) / 3 * 4);
        EXPECT_EQ(Unbase64(fields[15]), std::string(c.fingerprint.begin(), c.fingerprint.end()));
        EXPECT_EQ(r.tree.Fn<int(unsigned char*, long*)>("IdCardGetFPBuffer")(buffer, &length), 0);
        EXPECT_EQ(Bytes(buffer, buffer + length), c.fingerprint);
    }
}

TEST(IdRead, OnlyTheLowBitsOfCardTypeCount) {
    Reader r(Card(emu::HmtHolder()));
    EXPECT_EQ(r.read(35, 1, nullptr, 0), 0);  // kind 3, no fingerprint
    // Without a record the store is filled all the same.
    EXPECT_EQ(FromGb(r.Getter("IdCardGetName")), "李四");
    EXPECT_EQ(r.Getter("IdCardGetNation"), "(-1)");
    EXPECT_EQ(r.Getter("IdCardGetNationId"), "H00000001");
    EXPECT_EQ(r.Getter("IdCardGetVersion"), "01");
}

TEST(IdRead, AReaderWithoutACardLeavesAnEmptyStore) {
    emu::CardSetup c;
    c.idCard = false;
    Reader r(c);
    unsigned char out[256] = {0};
    EXPECT_EQ(r.tree.Fn<int(const unsigned char*, long, unsigned char*)>("GetInfo")(emu::IdText().data(), 30, out), -1)
        << "no encoding chosen before the first read";
    std::vector<char> record(kRecordSize, 0);
    EXPECT_EQ(r.read(0, 1, record.data(), 0), -10);
    EXPECT_EQ(r.Getter("IdCardGetGenderId"), "(-1)");
    EXPECT_EQ(FromGb(r.Getter("IdCardGetGender")), "未说明");
    unsigned char ch[16], ph[16], f[16];
    long chLen = 9, phLen = 9, fLen = 9;
    EXPECT_EQ(r.tree.Fn<RawFn>("IdCardGetRawInfo")(ch, &chLen, ph, &phLen, f, &fLen), 0);
    EXPECT_EQ(chLen + phLen + fLen, 0);
    EXPECT_EQ(r.Photo(3), "-1");
}

TEST(IdRead, TheAppendedAddressComesInTheLastReadsEncoding) {
    Reader r(Card(emu::ResidentHolder()));
    unsigned char address[256] = {0};
    ASSERT_EQ(r.tree.Fn<long()>("IdFindCard")(), 0);
    ASSERT_EQ(r.tree.Fn<long()>("IdSelectCard")(), 0);
    EXPECT_EQ(r.tree.Fn<int(unsigned char*)>("IdReadNewAddress")(address), -1) << "read, but no encoding chosen yet";
    ASSERT_EQ(r.read(0, 1, nullptr, 0), 0);
    EXPECT_EQ(r.tree.Fn<int(unsigned char*)>("IdReadNewAddress")(address), 0);
    EXPECT_EQ(FromGb(reinterpret_cast<char*>(address)), emu::kIdNewAddress);
    emu::CardSetup none;
    none.idAppMsg = false;
    Reader other(none);
    ASSERT_EQ(other.read(0, 3, nullptr, 0), 0);
    EXPECT_EQ(other.tree.Fn<int(unsigned char*)>("IdReadNewAddress")(address), 145);
}

TEST(IdRead, InGa467ModeOnlyTheGa467CommandsAreSent) {
    Reader r(Card(emu::ResidentHolder()), "GA467=1\n");
    r.tree.Write("log.txt", "");
    r.tree.Fn<long(const char*)>("SetLogFileEx")(r.tree.lib("log.txt").c_str());
    r.terminal->Mark();
    std::vector<char> record(kRecordSize, 0);
    ASSERT_EQ(r.read(0, 1, record.data(), 0), 0);
    EXPECT_EQ(r.terminal->Commands(), (std::vector<std::string>{"2001", "2002", "3001"}));
    EXPECT_EQ(SplitRecord(FromGb(record.data()))[1], emu::kIdName);
    const std::string log = vexo_test::ReadFile(r.tree.lib("log.txt"));
    const size_t first = log.find("[IdReadCard(CardType = 0, InfoEncoding = 1, IdCardInfo, TimeOutMs = 0)]");
    const size_t second = log.find("[SdtReadCard(CardType = 0, InfoEncoding = 1, IdCardInfo, TimeOutMs = 0)]");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

/* The record's photo field is made by the photo buffer call, whose banner
 * follows the read's; a read without a record makes no photo. */
TEST(IdRead, ThePhotoFieldComesFromThePhotoBufferCall) {
    Reader r(Card(emu::ResidentHolder()));
    r.tree.Write("log.txt", "");
    r.tree.Fn<long(const char*)>("SetLogFileEx")(r.tree.lib("log.txt").c_str());
    std::vector<char> record(kRecordSize, 0);
    ASSERT_EQ(r.read(0, 1, record.data(), 0), 0);
    ASSERT_EQ(r.read(0, 1, nullptr, 0), 0);
    const std::string log = vexo_test::ReadFile(r.tree.lib("log.txt"));
    const std::string photo = "===========[IdCardGetPhotoBuffer(WltBmpJpg = 3, PhotoBuffer, PhotoBufferLen)]===========";
    const size_t read = log.find("[IdReadCard(CardType = 0, InfoEncoding = 1, IdCardInfo, TimeOutMs = 0)]");
    const size_t first = log.find(photo);
    ASSERT_NE(read, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(read, first);
    EXPECT_EQ(log.find(photo, first + 1), std::string::npos) << "one photo, for the read with a record";
}

/* What a reader can hand over must never overflow the front library. */
TEST(IdRead, AReaderThatDeclaresMoreThanItSendsIsRefused) {
    emu::CardSetup c = Card(emu::ResidentHolder());
    c.idLengthExtra = 300;
    Reader r(c);
    std::vector<char> record(kRecordSize, 0);
    EXPECT_EQ(r.read(0, 1, record.data(), 0), -1);
    EXPECT_EQ(r.Getter("IdCardGetName"), "(-1)");
}

TEST(IdRead, MessagePartsLargerThanTheStoreHandsOutAreRefused) {
    // A photo part of 3,800 bytes fits the reader's 4,096-byte reply, but not
    // the 2,048 bytes callers give for each message.
    Reader r(Card(emu::ResidentHolder(), Bytes(3800, 0x55)));
    std::vector<char> record(kRecordSize, 0);
    EXPECT_EQ(r.read(0, 1, record.data(), 0), -1);
    unsigned char ch[2048], ph[2048], f[2048];
    long chLen = 9, phLen = 9, fLen = 9;
    EXPECT_EQ(r.tree.Fn<RawFn>("IdCardGetRawInfo")(ch, &chLen, ph, &phLen, f, &fLen), 0);
    EXPECT_EQ(chLen + phLen + fLen, 0);
}

TEST(IdRead, APhotoWithALargeJpegIsCarriedWhole) {
    Reader r(Card(emu::ResidentHolder(), NoisyMessage()));
    std::vector<char> record(kRecordSize, 0);
    ASSERT_EQ(r.read(0, 1, record.data(), 0), 0);
    const std::string jpeg = Unbase64(SplitRecord(record.data())[14]);
    EXPECT_GT(jpeg.size(), 7677u) << "more than a 10,240-byte Base64 area could hold";
    EXPECT_EQ(jpeg, r.Photo(3));
    EXPECT_EQ(DecodeJpeg(jpeg).width, 102);
    std::vector<char> wide(kRecordSize, 0);
    ASSERT_EQ(r.read(0, 2, wide.data(), 0), 0);
}

TEST(IdRead, APhotoThatDoesNotDecodeLeavesItsFieldEmpty) {
    Reader r(Card(emu::ResidentHolder(), emu::IdPhoto()));
    std::vector<char> record(kRecordSize, 0);
    ASSERT_EQ(r.read(0, 1, record.data(), 0), 0);
    EXPECT_EQ(SplitRecord(record.data())[14], "");
    EXPECT_EQ(r.Photo(3), "-12");
}

}  // namespace
