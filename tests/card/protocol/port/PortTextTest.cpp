/* Port strings and the text helpers of libQuenvo: prefix classification,
 * parameter checks, unknown handles, hex text and option lists. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quenvo.h"

namespace {

// The hash starts at 0 and takes hash * 131 + character for each one. "COM" is 67, 79, 77: 67 *
// 131 + 79 = 8856, then 8856 * 131 + 77 = 1160213. Case changes the value, so each prefix has an
// upper and a lower case entry.
TEST(PortText, PrefixHashes) {
    const struct { const char* prefix; unsigned int hash; } cases[] = {
        {"COM", 1160213}, {"com", 1713589}, {"USB", 1469624}, {"usb", 2023000},
        {"SKT", 1434272}, {"skt", 1987648}, {"BTH", 1143702}, {"bth", 1697078}};
    for (const auto& c : cases) EXPECT_EQ(BKDRHash(c.prefix), c.hash) << c.prefix;
}

// -2 means the type or parameter was refused as written, -1 that the prefix was known but no port
// could be opened.
TEST(PortText, PortTypesAndParametersThatOpenNothing) {
    char ext[16] = "";
    const struct { const char* type; const char* para; long result; } cases[] = {
        {"Com/dev/ttyS0", "9600", -2},   // mixed case
        {"XYZ/dev/ttyS0", "9600", -2},
        {"CO", "9600", -2},
        {"SKT127.0.0.1", "80", -1},      // recognised, no transport
        {"bth00:11", "1", -1},
        {"USB", "4C4A010", -2},          // 7 characters
        {"USB", "4C4A01010", -2},        // 9 characters
        {"usb", nullptr, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenPort(c.type, c.para, ext), c.result) << c.type;
    EXPECT_EQ(OpenPort(nullptr, "9600", ext), -2);
    // 2004 characters, far too long for a device name. The result is -2 and not the -1 of a
    // missing device, so the length itself is refused.
    const std::string longName = "COM/" + std::string(2000, 'x');
    EXPECT_EQ(OpenPort(longName.c_str(), "9600", nullptr), -2);
    std::string longExtra(3000, 'A');
    EXPECT_EQ(OpenPort("COM/dev/null", "9600", longExtra.data()), -2);
}

// -3 is kept for handles that name no open port, apart from the -1 of a transfer that fails on an
// open one.
TEST(PortText, HandlesThatWereNeverOpened) {
    unsigned char buffer[kPortBufferSize];
    for (long h : {0L, 5L, -1L, 123456L}) {
        EXPECT_EQ(SendBuff(h, buffer, 4), -3);
        EXPECT_EQ(RecvBuff(h, buffer), -3);
        EXPECT_EQ(ClosePort(h), -3);
    }
}

TEST(PortText, HexText) {
    const unsigned char bytes[] = {0x00, 0x1F, 0xA0, 0xFF};
    char text[16];
    hex2asc(bytes, 4, text);
    EXPECT_STREQ(text, "001FA0FF");
    unsigned char back[4] = {};
    asc2hex("001fA0ff", 4, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 4), std::vector<unsigned char>(bytes, bytes + 4));
    // The count is in bytes, not digits: 3 bytes need 6 digits and the text has 5.
    unsigned char padded[3] = {};
    asc2hex("0102F", 3, padded);  // padded to 0102FF
    EXPECT_EQ(std::vector<unsigned char>(padded, padded + 3), (std::vector<unsigned char>{0x01, 0x02, 0xFF}));
}

TEST(PortText, OptionLists) {
    // A separator ends an item, so a leading or doubled one gives an empty item, while one at the
    // end adds nothing. Empty text gives no items, not one empty item.
    const struct { const char* text; std::vector<std::string> items; } cases[] = {
        {"MC;T3000", {"MC", "T3000"}},
        {"MC;T3000;", {"MC", "T3000"}},
        {";T5", {"", "T5"}},
        {"a;;b", {"a", "", "b"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> items;
        ExtendParaSplit(c.text, items);
        EXPECT_EQ(items, c.items) << c.text;
    }
}

}  // namespace
