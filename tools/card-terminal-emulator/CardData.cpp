/*
 * Builds the byte strings that the emulated cards and reader hand out: ID-card messages, reset
 * answers, memory-card blocks and the plain answers of a processor card. The functions keep no
 * state, so the same arguments give the same bytes and tests can compare against them. For an ID
 * read, an IdHolder goes through IdText, which lays its fields out at fixed widths, and then
 * IdBaseMessage or IdBaseFpMessage puts the lengths in front. The order and widths of the fields
 * fix the offsets a reader relies on, so changing one width shifts all that follows it.
 */
#include "CardData.h"

#include <cstring>

namespace vexo_card_emu {
namespace {

/* Appends text (UTF-8) as UCS-2 little endian, padded with blanks to chars. */
void AppendUcs2(Bytes& out, const char* text, size_t chars) {
    // Counts characters, not bytes. Longer text is cut and shorter text padded, so a field takes
    // exactly 2 * chars bytes and the next one starts at its fixed offset.
    size_t written = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && written < chars) {
        uint32_t c = *p++;
        // The three-byte form is tested first because its lead byte would also pass the 0xC0 test.
        // E5 BC A0 becomes 0x5F20 and is stored as 20 5F. The text must be well-formed UTF-8 with
        // at most three bytes per character, as one UCS-2 unit holds no more.
        if (c >= 0xE0) {
            c = (c & 0x0F) << 12;
            c |= uint32_t(*p++ & 0x3F) << 6;
            c |= uint32_t(*p++ & 0x3F);
        } else if (c >= 0xC0) {
            c = (c & 0x1F) << 6;
            c |= uint32_t(*p++ & 0x3F);
        }
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        ++written;
    }
    for (; written < chars; ++written) {
        out.push_back(' ');
        out.push_back(0);
    }
}

Bytes Pattern(int size, int multiplier, int offset) {
    Bytes b(static_cast<size_t>(size));
    // Repeatable filler: for the photo (7, 3), byte 37 is 262 & 0xFF = 6.
    for (int i = 0; i < size; ++i) b[size_t(i)] = uint8_t((i * multiplier + offset) & 0xFF);
    return b;
}

Bytes Ascii(const char* text) { return Bytes(text, text + std::strlen(text)); }

void AppendLe(Bytes& out, uint32_t v, int bytes) {
    // Lowest byte first: 20211115 is 0x013465AB and goes out as AB 65 34 01.
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Bytes DefaultLineKey() {
    return {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
}

Bytes SamId() {
    Bytes id;
    AppendLe(id, 5, 2);
    AppendLe(id, 1, 2);
    AppendLe(id, 20211115, 4);
    AppendLe(id, 12345678, 4);
    AppendLe(id, 987654321, 4);
    return id;
}

IdHolder ResidentHolder() {
    // The kind stays at its default, Resident, which selects the layout in IdText.
    IdHolder h;
    h.name = kIdName;
    h.sex = kIdSex;
    h.nation = kIdNation;
    h.birth = kIdBirth;
    h.address = kIdAddress;
    h.number = kIdNumber;
    h.authority = kIdAuthority;
    h.validFrom = kIdValidFrom;
    h.validTo = kIdValidTo;
    return h;
}

IdHolder ForeignerHolder() {
    // Address and pass number stay empty, as the foreigner's layout in IdText has no place for
    // them.
    IdHolder h;
    h.kind = IdKind::Foreigner;
    h.nameEn = "SMITH, JOHN";
    h.name = "约翰";
    h.sex = "1";
    h.nation = "USA";
    h.birth = "19890101";
    h.number = "USA110089010112";
    h.authority = "1500";
    h.validFrom = "20200101";
    h.validTo = "20300101";
    h.version = "03";
    return h;
}

IdHolder HmtHolder() {
    // Nation is left empty on purpose of the layout: IdText still writes its two characters, as
    // blanks, so the birth date keeps its offset.
    IdHolder h;
    h.kind = IdKind::HongKongMacaoTaiwan;
    h.name = "李四";
    h.sex = "2";
    h.birth = "19920515";
    h.address = "香港特别行政区中西区皇后大道3号";
    h.number = "810000199205150028";
    h.authority = "公安部出入境管理局";
    h.validFrom = "20210301";
    h.validTo = "20260301";
    h.passNumber = "H00000001";
    h.version = "01";
    return h;
}

Bytes IdText(const IdHolder& h) {
    // Each layout must add up to 128 characters, that is kIdTextSize bytes. The resident's is 110
    // characters of fields and 18 reserved.
    Bytes t;
    const char* s = h.sex.c_str();
    switch (h.kind) {
    case IdKind::Foreigner:
        AppendUcs2(t, h.nameEn.c_str(), 60);
        AppendUcs2(t, s, 1);
        AppendUcs2(t, h.number.c_str(), 15);
        AppendUcs2(t, h.nation.c_str(), 3);
        AppendUcs2(t, h.name.c_str(), 15);
        AppendUcs2(t, h.validFrom.c_str(), 8);
        AppendUcs2(t, h.validTo.c_str(), 8);
        AppendUcs2(t, h.birth.c_str(), 8);
        AppendUcs2(t, h.version.c_str(), 2);
        AppendUcs2(t, h.authority.c_str(), 4);
        // The fields before it take 124 characters, which puts the mark at byte 248.
        AppendUcs2(t, "I", 1);
        AppendUcs2(t, "", 3);
        break;
    case IdKind::Resident:
    case IdKind::HongKongMacaoTaiwan:
        AppendUcs2(t, h.name.c_str(), 15);
        AppendUcs2(t, s, 1);
        AppendUcs2(t, h.nation.c_str(), 2);
        AppendUcs2(t, h.birth.c_str(), 8);
        AppendUcs2(t, h.address.c_str(), 35);
        AppendUcs2(t, h.number.c_str(), 18);
        AppendUcs2(t, h.authority.c_str(), 15);
        AppendUcs2(t, h.validFrom.c_str(), 8);
        AppendUcs2(t, h.validTo.c_str(), 8);
        if (h.kind == IdKind::Resident) {
            AppendUcs2(t, "", 18);
        } else {
            // After the 110 shared characters, 9 + 2 + 3 bring the "J" to character 124, byte 248;
            // three blanks then complete the 128.
            AppendUcs2(t, h.passNumber.c_str(), 9);
            AppendUcs2(t, h.version.c_str(), 2);
            AppendUcs2(t, "", 3);
            AppendUcs2(t, "J", 1);
            AppendUcs2(t, "", 3);
        }
        break;
    }
    return t;
}

Bytes IdText() { return IdText(ResidentHolder()); }

Bytes IdPhoto() { return Pattern(kIdPhotoSize, 7, 3); }
Bytes IdFingerprint() { return Pattern(kIdFingerprintSize, 13, 5); }

Bytes IdAppMsg() {
    Bytes t;
    // 35 characters make the 70 bytes of kIdAppMsgSize; a shorter address is padded.
    AppendUcs2(t, kIdNewAddress, 35);
    return t;
}

Bytes IdBaseMessage(const Bytes& photo, const Bytes& text) {
    // Lengths are big endian, unlike the text itself: 256 and 1024 give 01 00 04 00.
    // CardModel::IdMessage rewrites bytes 2 and 3, so the photo length must stay there.
    Bytes m = {uint8_t(text.size() >> 8), uint8_t(text.size()), uint8_t(photo.size() >> 8), uint8_t(photo.size())};
    m.insert(m.end(), text.begin(), text.end());
    m.insert(m.end(), photo.begin(), photo.end());
    return m;
}

Bytes IdBaseFpMessage(const Bytes& photo, const Bytes& text, const Bytes& fp) {
    // The fingerprint length comes third, which leaves the photo length at bytes 2 and 3 as in the
    // shorter message.
    Bytes m = {uint8_t(text.size() >> 8), uint8_t(text.size()), uint8_t(photo.size() >> 8), uint8_t(photo.size()),
               uint8_t(fp.size() >> 8), uint8_t(fp.size())};
    m.insert(m.end(), text.begin(), text.end());
    m.insert(m.end(), photo.begin(), photo.end());
    m.insert(m.end(), fp.begin(), fp.end());
    return m;
}

Bytes IdSerial() { return {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x5A, 0xA5}; }
Bytes IdManageInfo() { return {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}; }
Bytes IdFindData() { return Bytes(4, 0); }
Bytes IdSelectData() { return Bytes(8, 0); }

Bytes ContactAtr() {
    // The low half of the second byte counts the historical bytes: A stands for the ten characters
    // of the text below. A text of another length needs that byte changed too.
    Bytes a = {0x3B, 0x6A, 0x00, 0x00};
    Bytes t = Ascii("VEXOCARD01");
    a.insert(a.end(), t.begin(), t.end());
    return a;
}

Bytes SamCardAtr() {
    Bytes a = {0x3B, 0x68, 0x00, 0x00};
    Bytes t = Ascii("VEXOPSAM");
    a.insert(a.end(), t.begin(), t.end());
    return a;
}

Bytes RfAUid() { return {0x04, 0xA1, 0xB2, 0xC3}; }
// The first byte is the length of the whole string and counts itself, so it is 6 here.
Bytes RfAAts() { return {0x06, 0x75, 0x77, 0x81, 0x02, 0x80}; }
Bytes RfBAtqb() { return {0x50, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0x71, 0x71}; }

Bytes CardAnswer(const Bytes& apdu) {
    Bytes r;
    // Any select succeeds, whatever it names, and returns no data.
    if (apdu.size() >= 2 && apdu[0] == 0x00 && apdu[1] == 0xA4) {
        r = {};
    } else if (apdu.size() == 5 && apdu[0] == 0x00 && apdu[1] == 0x84 && apdu[2] == 0 && apdu[3] == 0) {
        for (int i = 0; i < apdu[4]; ++i) r.push_back(uint8_t((i + 1) * 0x11));
    } else if (apdu.size() == 5 && apdu[0] == 0x00 && apdu[1] == 0xB0) {
        // P1 is not used and the values wrap: 00 B0 00 FE 04 gives FE FF 00 01, then 90 00.
        for (int i = 0; i < apdu[4]; ++i) r.push_back(uint8_t(apdu[3] + i));
    } else {
        // Returns at once, so that the success status below is not added.
        return {0x6D, 0x00};
    }
    r.push_back(0x90);
    r.push_back(0x00);
    return r;
}

Bytes M1Uid() { return {0x5A, 0x3C, 0x96, 0x0F}; }

std::array<uint8_t, 16> M1InitialBlock(int block) {
    std::array<uint8_t, 16> b{};
    if (block == 0) {
        Bytes uid = M1Uid();
        for (int i = 0; i < 4; ++i) b[size_t(i)] = uid[size_t(i)];
        // The check byte is the XOR of the UID bytes: 5A ^ 3C ^ 96 ^ 0F = FF.
        b[4] = uint8_t(uid[0] ^ uid[1] ^ uid[2] ^ uid[3]);
        b[5] = 0x08;
        b[6] = 0x04;
        b[7] = 0x00;
        for (int i = 8; i < 16; ++i) b[size_t(i)] = uint8_t(0x62 + i - 8);
    } else if (block % 4 == 3) {
        const uint8_t access[4] = {0xFF, 0x07, 0x80, 0x69};
        // Key A fills bytes 0 to 5 and key B bytes 10 to 15, the offsets at which
        // CardModel::M1Auth looks them up.
        for (int i = 0; i < 6; ++i) b[size_t(i)] = b[size_t(10 + i)] = 0xFF;
        for (int i = 0; i < 4; ++i) b[size_t(6 + i)] = access[i];
    } else {
        b.fill(uint8_t(block));
    }
    return b;
}

Bytes M1ResetAnswer() {
    Bytes r = {0x04, 0x00};
    Bytes uid = M1Uid();
    r.insert(r.end(), uid.begin(), uid.end());
    r.push_back(0x08);
    // An ATS length of zero: unlike the type A answer below, nothing follows.
    r.push_back(0x00);
    return r;
}

Bytes RfAResetAnswer() {
    Bytes r = {0x04, 0x00};
    Bytes uid = RfAUid(), ats = RfAAts();
    r.insert(r.end(), uid.begin(), uid.end());
    r.push_back(0x20);
    r.push_back(uint8_t(ats.size()));
    r.insert(r.end(), ats.begin(), ats.end());
    return r;
}

Bytes M0Uid() { return {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}; }

Bytes FpFeature() { return Pattern(kFpFeatureSize, 3, 1); }

Bytes BankCardKey() {
    return {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
}

}  // namespace vexo_card_emu
