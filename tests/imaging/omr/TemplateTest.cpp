/* The OMR template reader on good and bad texts. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "omr/OMRInternal.h"
#include "OmrForms.h"

namespace {

struct Parsed {
    int result;
    imva::OMRTemplate t;
    ~Parsed() { imva::OMRFreeTemplate(&t); }
};

void Parse(const std::string& text, Parsed& p) { p.result = imva::OMRParseTemplate(text.data(), text.size(), &p.t); }

const char* kMarks =
    "{\"mark\": [{\"range\": {\"x0\": \"0\"},\n\"pos\": {\"centre y\": \"1\"},\n\"pos\": {\"x0\": \"2\"},\n"
    "\"pos\": {\"a\": \"3\"},\n\"pos\": {\"b\": \"4\"}}]},\n";

TEST(OmrTemplate, GeneratedTemplateReadsBack) {
    corrpages::OmrTemplateSpec spec;
    spec.minNumber = 150;
    Parsed p;
    Parse(corrpages::OmrTemplateText(spec), p);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.t.width, 800);
    EXPECT_EQ(p.t.height, 1000);
    EXPECT_EQ(p.t.minNumber, 150);
    ASSERT_EQ(p.t.sortCount, int32_t(spec.marks.size()));
    for (size_t i = 0; i < spec.marks.size(); ++i) {
        EXPECT_EQ(p.t.sort[i].x, spec.marks[i].x);
        EXPECT_EQ(p.t.sort[i].y, spec.marks[i].y);
    }
}

TEST(OmrTemplate, TableOfTexts) {
    const std::string size = "{\"full size\": [{\"width\": \"640\", \"height\": \"480\"}]},\n";
    const std::string sort4 =
        "{\"sort\": [{\"x\": \"1\", \"y\": \"2\"},\n{\"x\": \"3\", \"y\": \"4\"},\n{\"x\": \"5\", \"y\": \"6\"},\n"
        "{\"x\": \"7\", \"y\": \"8\"}]}";
    struct Case {
        std::string text;
        int result, width, height, minNumber, sortCount, firstX;
    } cases[] = {
        {size + kMarks + sort4, 0, 640, 480, 0, 4, 1},
        /* Spaces and line breaks between colon and quote are fine. */
        {"{\"full size\": [{\"width\":\n  \"0012\", \"height\": \" -5\"}]}", 0, 12, -5, 0, 0, 0},
        /* A space before the colon hides the key; "abc" reads as 0. */
        {"{\"full size\": [{\"width\" : \"640\", \"height\": \"abc\"}]}", 0, 0, 0, 0, 0, 0},
        /* The smallest number wins; a 0 lets the next value replace it. */
        {"{\"pick point\": [{\"x0\": \"1\", \"number\": \"300\"},{\"x0\": \"1\", \"number\": \"120\"},"
         "{\"x0\": \"1\", \"number\": \"0\"},{\"x0\": \"1\", \"number\": \"200\"}]}",
         0, 0, 0, 200, 0, 0},
        /* "}" and a line break end the list. */
        {"{\"pick point\": [{\"x0\": \"1\", \"number\": \"300\"}\n{\"x0\": \"1\", \"number\": \"10\"}]}", 0, 0, 0, 300,
         0, 0},
        /* A sort list without any "pos" is not kept. */
        {size + sort4, 0, 640, 480, 0, 0, 0},
        /* Malformed: a pick point without its number, an unclosed quote,
         * a value over 23 characters, more sort points than positions + 4. */
        {"{\"pick point\": [{\"x0\": \"1\", \"y0\": \"2\"}]}" + size, -1, 640, 480, 0, 0, 0},
        {size + kMarks + "{\"sort\": [{\"x\": \"1\", \"y\": \"2}]}", -1, 640, 480, 0, 0, 0},
        {size + kMarks + "{\"sort\": [{\"x\": \"123456789012345678901234\", \"y\": \"2\"}]}", -1, 640, 480, 0, 0, 0},
        {size + "{\"mark\": [{\"range\": {\"x0\": \"0\"},\n\"pos\": {\"a\": \"1\"}}]},\n" +
             "{\"sort\": [{\"x\": \"1\", \"y\": \"2\"},{\"x\": \"1\", \"y\": \"2\"},{\"x\": \"1\", \"y\": \"2\"},"
             "{\"x\": \"1\", \"y\": \"2\"},{\"x\": \"1\", \"y\": \"2\"},{\"x\": \"1\", \"y\": \"2\"}]}",
         -1, 640, 480, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Parsed p;
        Parse(c.text, p);
        EXPECT_EQ(p.result, c.result) << c.text;
        EXPECT_EQ(p.t.width, c.width) << c.text;
        EXPECT_EQ(p.t.height, c.height) << c.text;
        EXPECT_EQ(p.t.minNumber, c.minNumber) << c.text;
        EXPECT_EQ(p.t.sortCount, c.sortCount) << c.text;
        if (c.sortCount) EXPECT_EQ(p.t.sort[0].x, c.firstX);
        if (c.result == -1) EXPECT_EQ(p.t.sort, nullptr);
    }
}

TEST(OmrTemplate, MissingFile) {
    imva::OMRTemplate t;
    EXPECT_EQ(imva::OMRReadTemplate("/nonexistent/omr.json", &t), -4008);
    EXPECT_EQ(imva::OMRReadTemplate(nullptr, &t), -4008);
}

}  // namespace
