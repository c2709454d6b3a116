/* The strict JSON reader and the driver settings record. */
#include <gtest/gtest.h>

#include <string>

#include "CDriverSetting.h"
#include "mJSONParser.h"

using namespace ovrdrv;

namespace {

/* The value of a key path, or "<none>". */
std::string Value(mJSONParser& p, const char* path, int* type = nullptr) {
    char* value = nullptr;
    int t = -1;
    if (!p.GetKeyValue(path, &value, &t)) return "<none>";
    if (type) *type = t;
    return value;
}

}  // namespace

TEST(JsonReader, LoadsValidJsonWithAnyWhiteSpace) {
    // The offset is the zero-based position of the first character that cannot be accepted. In
    // {"a": 01} the 0 stands at 6 and is a complete number, so the 1 at 7 is the error; in {"a":
    // tru} the brace at 9 breaks the literal. A text that loads reports 0.
    struct Case {
        const char* text;
        bool ok;
        long offset;
    } cases[] = {
        {"{\"VID\" : \"04a9\"}", true, 0},
        {"{\t\"VID\"\r\n:\t\"04a9\" }\r\n", true, 0},
        {"[1, 2, 3]", true, 0},
        {"{}", true, 0},
        {"{\"a\": 0.05, \"b\": -1e+3, \"c\": true, \"d\": false, \"e\": null}", true, 0},
        {"{\"a\": 01}", false, 7},
        {"{\"a\": 1,}", false, 8},
        {"{\"a\": 1} x", false, 9},
        {"{\"a\": \"b\\q\"}", false, 9},
        {"{\"a\": \"\\u12G4\"}", false, 11},
        {"{\"a\": tru}", false, 9},
        {"{\"a\" 1}", false, 5},
        {"\"text\"", false, 0},
        {"{\"a\": \"x\ty\"}", false, 8},
        {"{\"a\": [1, 2}", false, 11},
    };
    for (const Case& c : cases) {
        mJSONParser p;
        // Starting from -1 shows that a successful load writes the 0 itself.
        long offset = -1;
        EXPECT_EQ(p.Load(c.text, &offset), c.ok) << c.text;
        EXPECT_EQ(offset, c.offset) << c.text;
    }
    mJSONParser p;
    // An empty text fails without touching the offset, so a caller cannot take the offset alone as
    // a sign of failure.
    long offset = 12345;
    EXPECT_FALSE(p.Load("", &offset));
    EXPECT_EQ(offset, 12345);
}

TEST(JsonReader, KeyPathsMatchNamesExactly) {
    mJSONParser p;
    long offset = 0;
    ASSERT_TRUE(p.Load("{\"Serial\": \"A\", \"SerialNo\": \"B\", \"a\": {\"b\": [10, 20]}, \"s\": \"x\\\"y\"}", &offset));
    int type = 0;
    EXPECT_EQ(Value(p, "SerialNo", &type), "B");
    EXPECT_EQ(type, kJsonString);
    EXPECT_EQ(Value(p, "Serial"), "A");
    // A prefix of a stored name is no match, just as "Serial" above must not stop at "SerialNo".
    EXPECT_EQ(Value(p, "Seria"), "<none>");
    EXPECT_EQ(Value(p, "a.b[1]", &type), "20");
    EXPECT_EQ(type, kJsonNumber);
    // A container comes back as its source text, with the inner space kept.
    EXPECT_EQ(Value(p, "a.b", &type), "[10, 20]");
    EXPECT_EQ(type, kJsonArray);
    EXPECT_EQ(Value(p, "a.b[2]"), "<none>");
    EXPECT_EQ(Value(p, "a.b[x]"), "<none>");
    EXPECT_EQ(Value(p, "a.c"), "<none>");
    // Escapes are left as written: the value still holds the backslash before the quote.
    EXPECT_EQ(Value(p, "s"), "x\\\"y");
    EXPECT_EQ(Value(p, ""), "<none>");
    /* A top-level array has no names to find. */
    ASSERT_TRUE(p.Load("[{\"a\": 1}]", &offset));
    // The document loaded before had a member "a", so this also shows that a second Load drops the
    // earlier one.
    EXPECT_EQ(Value(p, "a"), "<none>");
}

TEST(JsonReader, DeepNestingIsRefused) {
    // One level past the limit must fail and exactly kMaxDepth must load, which pins the limit
    // from both sides.
    std::string deep(mJSONParser::kMaxDepth + 1, '[');
    deep += std::string(mJSONParser::kMaxDepth + 1, ']');
    mJSONParser p;
    long offset = 0;
    EXPECT_FALSE(p.Load(deep.c_str(), &offset));
    std::string fine(mJSONParser::kMaxDepth, '[');
    fine += std::string(mJSONParser::kMaxDepth, ']');
    EXPECT_TRUE(p.Load(fine.c_str(), &offset));
}

TEST(DriverSetting, CopiesTheRecordAndTrimsFolders) {
    char save[] = "/var/log/scan/";
    char cache[] = "C:\\cache\\";
    int32_t fds[2] = {5, 7};
    DRIVERSETTING_VER200 r = {};
    r.Version = 200;
    r.Size = sizeof r;
    r.pSavePath = save;
    r.pCachePath = cache;
    r.nGrantDevCount = 2;
    r.pGrantDevFd = fds;
    CDriverSetting s;
    ASSERT_TRUE(s.Initialize(&r));
    // Changing the caller's buffer after Initialize shows that the setting holds its own copy of
    // the path.
    save[0] = 'X';
    EXPECT_STREQ(s.GetSavePath(), "/var/log/scan");
    EXPECT_STREQ(s.GetCachePath(), "C:\\cache");
    EXPECT_EQ(s.GetGrantDevCount(), 2);
    EXPECT_EQ(s.GetGrantDevFd(1), 7);
    // An index equal to the count is out of range and gives -1, not a descriptor.
    EXPECT_EQ(s.GetGrantDevFd(2), -1);
    // Each refusal has one fault at a time: the field changed before is put right first, so the
    // version, the size and the missing save path are each proved to matter.
    r.Version = 100;
    EXPECT_FALSE(CDriverSetting().Initialize(&r));
    r.Version = 200;
    r.Size = 100;
    EXPECT_FALSE(CDriverSetting().Initialize(&r));
    r.Size = sizeof r;
    r.pSavePath = nullptr;
    EXPECT_FALSE(CDriverSetting().Initialize(&r));
}
