/* The bank-card module's BER-TLV toolkit. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FrontTree.h"
#include "Tlv.h"

namespace {

using cardeon_test::FromHex;
using cardeon_test::ToHex;

TEST(Tlv, ElementsTagsAndLengthForms) {
    cardeon_test::Bytes b = FromHex("9F4F03010203");
    _TlvData* list = nullptr;
    ASSERT_EQ(unpack_tlv_data(&list, b.data(), int(b.size()), 1), 1);
    EXPECT_EQ(ToHex(list[0].tag.data, size_t(list[0].tag.size)), "9F4F");
    EXPECT_EQ(list[0].val.size, 3);
    std::free(list);

    b = FromHex("5F2403271231" "9000");  // the status word reads as tag 90 with an empty value
    ASSERT_EQ(unpack_tlv_data(&list, b.data(), int(b.size()), 1), 2);
    EXPECT_EQ(list[1].tag.data[0], 0x90);
    EXPECT_EQ(list[1].val.size, 0);
    EXPECT_EQ(list[1].val.data, nullptr);
    std::free(list);

    b = FromHex("708180" + std::string(256, '1'));
    EXPECT_EQ(count_tlv_substring(b.data(), int(b.size()), 1), 1);
    b = FromHex("7080" + std::string(256, '2'));  // 80 is a one-byte length of 128
    EXPECT_EQ(count_tlv_substring(b.data(), int(b.size()), 1), 1);
    b = FromHex("708301000000");  // announces 65,536 bytes
    EXPECT_EQ(count_tlv_substring(b.data(), int(b.size()), 1), -1);
    b = FromHex("5A0112" "578401" "9F0101");  // a length byte 84 fails the element
    EXPECT_EQ(count_tlv_substring(b.data(), int(b.size()), 1), -1);
    EXPECT_EQ(count_tlv_substring(b.data(), int(b.size()), 0), 1);
    EXPECT_EQ(unpack_tlv_data(&list, b.data(), int(b.size()), 1), -1);
    EXPECT_EQ(list, nullptr);
}

TEST(Tlv, SearchesTemplatesAndPacks) {
    cardeon_test::Bytes fci = FromHex("6F1A" "8408A000000333010101" "A50E" "BF0C0B" "6109" "4F07A0000003330102");
    unsigned char out[64] = {0};
    int n = -1;
    EXPECT_EQ(Krwl_R7q_GetTagValue(fci.data(), int(fci.size()), "\x4F", out, &n, 1), 0);
    EXPECT_EQ(ToHex(out, size_t(n)), "A0000003330102");  // four levels down
    n = 5;
    out[0] = 0xEE;
    EXPECT_EQ(Krwl_R7q_GetTagValue(fci.data(), int(fci.size()), "\x4F", out, &n, 1), -1);
    EXPECT_EQ(out[0], 0xEE);
    n = -1;
    EXPECT_EQ(Krwl_R7q_GetTagValue(fci.data(), 2, "\x4F", out, &n, 1), -3);

    // A later match at the outermost level replaces one inside an earlier element.
    cardeon_test::Bytes two = FromHex("7003" "5A0111" "5A0122");
    n = -1;
    EXPECT_EQ(Krwl_R7q_GetTagValue(two.data(), int(two.size()), "\x5A", out, &n, 1), 1);
    EXPECT_EQ(out[0], 0x22);

    EXPECT_EQ(parse_tlv_data(out, "\x84", fci.data() + 2, int(fci.size()) - 2), 8);
    EXPECT_EQ(parse_tlv_data_tmplt(out, "\x4F", "\x6F\xA5\xBF", fci.data(), int(fci.size())), -1);
    cardeon_test::Bytes nested = FromHex("7007" "A505" "4F03010203");
    EXPECT_EQ(parse_tlv_data_tmplt(out, "\x4F", "\x70\xA5", nested.data(), int(nested.size())), 3);
    cardeon_test::Bytes empty = FromHex("7000");
    EXPECT_EQ(parse_tlv_data_tmplt(out, "\x4F", "\x70", empty.data(), int(empty.size())), -2);
    EXPECT_EQ(parse_tlv_data_tmplt(out, "\x5A", "\x70\xA5", nested.data(), int(nested.size())), -3);

    std::vector<unsigned char> value(128, 0xAB), packed(200);
    EXPECT_EQ(pack_tlv_data(packed.data(), "\x9F\x10", value.data(), 128), 132);
    EXPECT_EQ(ToHex(packed.data(), 4), "9F108180");
    EXPECT_EQ(pack_tlv_data(packed.data(), "\x9F", value.data(), 1), -1);
    EXPECT_EQ(pack_tlv_data(packed.data(), "\x5A\x10", value.data(), 1), -1);
    EXPECT_EQ(pack_tlv_data(packed.data(), "\x5A", value.data(), 16777216), -2);
}

}  // namespace
