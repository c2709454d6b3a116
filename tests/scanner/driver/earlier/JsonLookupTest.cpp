/* JsonLookup: loads and refusals with their offsets and message chains,
 * key-path queries, deletion, and the JSON and XML writers, on the
 * documents and examples of the reader's own description. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JsonLookup.h"

using ovrdrv::JsonLookup;

namespace {

/* The diagnostics as standard output would show them. */
struct Captured {
    // Text gathered over the life of the object. A test that checks several calls on one document
    // clears it between them or expects the sum.
    std::string text;
    // Matches the callback form of SetMessageWriter, with the Captured object travelling in self.
    // A message sent without lineFeed runs straight into the next one, which is why some expected
    // chains read "...<39>ParseArray:" on a single line.
    static void Write(const char* t, bool lineFeed, void* self) {
        Captured* c = static_cast<Captured*>(self);
        c->text += t;
        if (lineFeed) c->text += '\n';
    }
};

// A document together with its diagnostics. The JsonLookup is given the address of out, so a
// copied or moved Doc would still report into the first one; the tests build each Doc in place.
struct Doc {
    JsonLookup json;
    Captured out;
    // Starts at a value no test expects, so that a 0 after a good load shows that Load wrote it.
    int64_t error = -1;
    bool loaded = false;
    explicit Doc(const std::string& text) {
        // Must come before Load, or the messages of the parse itself would not be captured.
        json.SetMessageWriter(&Captured::Write, &out);
        loaded = json.Load(text, &error);
    }
};

// The blank in "Empty":{ } is deliberate: it tells text quoted from the source, "{ }", from text
// rebuilt out of the tree, "{}".
const char kDocument[] =
    R"({"Name":"x","Count":3,"List":[{"Id":"a","Port":1},{"Id":"b"}],"Tags":["p",2,[7,8]],"Flag":true,"Nil":null,"Empty":{ }})";

}  // namespace

TEST(JsonLookupLoad, TextsThatLoad) {
    // Beyond strict JSON the reader takes bare names, even with a leading digit, single quotes, a
    // number ending in its decimal point, and a text whose quotes are all written as \".
    const char* const texts[] = {
        "{}", "[]", "  {}  ", "{a:1, _b$2:'x', 7z:true}", R"({"k":"a\"b"})", R"(['\u00e9'])",
        "[0,-0,10,0.05,-0.5e-3,1E+5,0e0,1.]", R"({\"k\":\"v\"})", R"({\"k\":\"v w\"})", kDocument,
    };
    for (const char* t : texts) {
        Doc d(t);
        EXPECT_TRUE(d.loaded) << t << "\n" << d.out.text;
        EXPECT_EQ(d.error, 0) << t;
        EXPECT_EQ(d.out.text, "") << t;
    }
}

TEST(JsonLookupLoad, RefusalsGiveTheirOffsetAndMessageChain) {
    struct Case {
        std::string text;
        // Counted from 0, the character at which parsing stopped; when the text runs out it equals
        // the length, as in "[nul" with 4.
        int64_t offset;
        std::string messages;
    };
    // Only the space counts as a blank here: a tab before the root, a line feed after it or a tab
    // after an array element is refused. The number in angle brackets is the code of the offending
    // character, 39 for the single quote and 43 for the plus. In {\"k l\":1} the blank ends the
    // escaped name, so the colon is missed at the l, offset 5. Messages run from the innermost
    // parser outwards.
    const Case cases[] = {
        {"\t{a:1}", 0, "Deserialize: bad token...\n"},
        {"{a:1}\n", 5, "Deserialize: found cruft...\n"},
        {"   ", 3, "Deserialize: we ran out of data...\n"},
        {"{a:1,}", 5,
         "ParseString: expected a valid property name...\nParseObject: ParseString failed...\nDeserialize: ParseObject "
         "failed...\n"},
        {R"({\"k l\":1})", 5, "ParseObject: expected a colon...\nDeserialize: ParseObject failed...\n"},
        {R"(['a\'b'])", 4,
         "ParseString: bad escape character at (4)...<39>ParseArray: ParseValue failed...\nDeserialize: ParseArray "
         "failed...\n"},
        {R"(['\u00g9'])", 6, "ParseString: it ain't a \\uxxXx\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"['a\tb']", 3,
         "ParseString: detected a control character...\nParseArray: ParseValue failed...\nDeserialize: ParseArray "
         "failed...\n"},
        {"[05]", 2, "ParseNumber: found a leading zero...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[00]", 2, "ParseNumber: found a leading zero...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[1.2.3]", 4, "ParseNumber: bad decimal point...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[-.5]", 2, "ParseNumber: bad decimal point...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[1e]", 3, "ParseNumber: bad exponent...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[1e5+]", 4, "ParseNumber: bad exponent...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[1-2]", 2,
         "ParseNumber: problem with how minus is being used...\nParseArray: ParseValue failed...\nDeserialize: ParseArray "
         "failed...\n"},
        {"[1x]", 2, "ParseNumber: not a valid token in a number...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[+1]", 1, "ParseValue: unexpected token at (1)...<43>\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[1\t]", 2, "ParseArray: expected a closing square bracket...Deserialize: ParseArray failed...\n"},
        {"[tru]", 4, "ParseValue: it ain't truE...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[nul", 4, "ParseValue: it ain't NULL...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"[fa1se]", 3, "ParseValue: it ain't faLse...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"{\"a\":\"b", 7,
         "ParseString: expected a closing quote or something...\nParseObject: ParseValue failed...\nDeserialize: "
         "ParseObject failed...\n"},
        {"[1", 2, "ParseNumber: problem with a number...\nParseArray: ParseValue failed...\nDeserialize: ParseArray failed...\n"},
        {"{\"a\":1,", 7, "ParseObject: expected a closing curly...\nDeserialize: ParseObject failed...\n"},
        {"[1,", 3, "ParseArray: expected a closing square bracket...Deserialize: ParseArray failed...\n"},
    };
    for (const Case& c : cases) {
        Doc d(c.text);
        EXPECT_FALSE(d.loaded) << c.text;
        EXPECT_EQ(d.error, c.offset) << c.text;
        EXPECT_EQ(d.out.text, c.messages) << c.text;
        EXPECT_EQ(d.json.root(), nullptr);
    }
}

TEST(JsonLookupLoad, EmptyTextIsNoDocumentAndAFailedLoadEmptiesTheDocument) {
    Doc d("");
    // Loading nothing succeeds but builds no tree, so a query afterwards reports the missing root
    // and not a missing key.
    EXPECT_TRUE(d.loaded);
    EXPECT_EQ(d.json.Get("a", true), "");
    EXPECT_EQ(d.out.text, "GetCheck: m_property is NULL...\n");
    Doc e("{\"a\":1}");
    ASSERT_TRUE(e.loaded);
    int64_t error = 0;
    // Reuses a loaded object: the tree of the earlier text must not survive the refusal.
    EXPECT_FALSE(e.json.Load("{", &error));
    EXPECT_EQ(error, 1);
    EXPECT_EQ(e.json.root(), nullptr);
}

TEST(JsonLookupLoad, NestingIsBoundedWithAMessage) {
    /* The root and 64 containers inside it load; one more is refused. */
    const std::string deep(JsonLookup::kMaxDepth + 2, '[');
    // With a limit of 64 this is 66 brackets. The one refused is the 66th, at offset 65; the 65 of
    // the next document still load.
    Doc d(deep + std::string(JsonLookup::kMaxDepth + 2, ']'));
    EXPECT_FALSE(d.loaded);
    EXPECT_NE(d.out.text.find("ParseValue: nesting deeper than 64 at (65)..."), std::string::npos) << d.out.text;
    EXPECT_EQ(d.error, 65);
    Doc ok(std::string(JsonLookup::kMaxDepth + 1, '[') + std::string(JsonLookup::kMaxDepth + 1, ']'));
    EXPECT_TRUE(ok.loaded);
}

TEST(JsonLookupQuery, KeyPathsOfTheDocument) {
    Doc d(kDocument);
    ASSERT_TRUE(d.loaded);
    struct Case {
        const char* key;
        const char* value;
        // 1 array, 2 object, 3 string, 4 boolean, 5 number, 6 null; 0 is left when nothing is
        // found.
        int32_t type;
    };
    // An index is read leniently, so "[ 1]" and "[1x]" both mean 1, and on a value that is no
    // array it is ignored. One path step takes one index: "Tags[2][1]" stops at [7,8], while
    // "Tags[2].[1]" goes on to 8. The empty key gives the whole source text.
    const Case found[] = {
        {"Name", "x", 3}, {"Count", "3", 5}, {"Flag", "true", 4}, {"Nil", "null", 6}, {"Empty", "{ }", 2},
        {"List", R"([{"Id":"a","Port":1},{"Id":"b"}])", 1}, {"List[0]", R"({"Id":"a","Port":1})", 2},
        {"List[1].Id", "b", 3}, {"List[ 1].Id", "b", 3}, {"List[1x].Id", "b", 3}, {"Name[3]", "x", 3},
        {"Tags[1]", "2", 5}, {"Tags[2].[1]", "8", 5}, {"Tags[2][1]", "[7,8]", 1}, {"", kDocument, 2},
    };
    for (const Case& c : found) {
        std::string value;
        int32_t type = -1;
        EXPECT_TRUE(d.json.GetCheck(c.key, &value, &type, true)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
        EXPECT_EQ(type, c.type) << c.key;
    }
    EXPECT_EQ(d.out.text, "");
    for (const char* key : {"List[2]", "List.Id", "List[1]x", "Name.x", "Empty.x", "Missing", "a..b"}) {
        d.out.text.clear();
        // Filled beforehand to show that a failed lookup clears the outputs and does not leave
        // them as they were.
        std::string value = "old";
        int32_t type = -1;
        EXPECT_FALSE(d.json.GetCheck(key, &value, &type, true)) << key;
        EXPECT_EQ(value, "");
        EXPECT_EQ(type, 0);
        EXPECT_EQ(d.out.text, std::string("GetCheck: key not found...") + key + "\n");
        d.out.text.clear();
        EXPECT_EQ(d.json.Get(key, false), "");
        EXPECT_EQ(d.out.text, "");
    }
    EXPECT_EQ(d.json.GetType("List"), 1);
    EXPECT_EQ(d.json.GetJson("List"), R"([{"Id":"a","Port":1},{"Id":"b"}])");
}

TEST(JsonLookupQuery, GetJsonTakesTheBackslashesOfEscapedQuotesAway) {
    Doc d(R"({"k":"say \"hi\"","n":{"a":"b"},"p":"a\\b"})");
    ASSERT_TRUE(d.loaded) << d.out.text;
    EXPECT_EQ(d.json.Get("k", true), R"(say \"hi\")");
    EXPECT_EQ(d.json.GetJson("k"), R"(say "hi")");
    EXPECT_EQ(d.json.GetJson("n"), R"({"a":"b"})");
    // Only a backslash in front of a quote is dropped; an escaped backslash keeps both characters.
    EXPECT_EQ(d.json.GetJson("p"), R"(a\\b)");
    std::string t = "aXbXc";
    // The replacement contains the search text, so the search has to resume behind what was
    // inserted or it would never end. An empty search text changes nothing.
    JsonLookup::stringReplaceAll(t, "X", "XX");
    EXPECT_EQ(t, "aXXbXXc");
    JsonLookup::stringReplaceAll(t, "", "Y");
    EXPECT_EQ(t, "aXXbXXc");
}

TEST(JsonLookupWrite, DumpAndXmlOfTheDocument) {
    Doc d(kDocument);
    ASSERT_TRUE(d.loaded);
    EXPECT_EQ(d.json.Dump(),
              R"({"Name":"x","Count":3,"List":[{"Id":"a","Port":1},{"Id":"b"}],"Tags":["p",2,[7,8]],"Flag":true,"Nil":null,"Empty":{}})");
    // The prefix of a tag carries the type of the value. Array elements have no name and become z
    // for plain values, o for objects and a for arrays. The empty object is written as its source
    // text, unlike in Dump.
    EXPECT_EQ(d.json.GetXml("Dev"),
              "<Dev><s:Name>x</s:Name><n:Count>3</n:Count><a:List><o><s:Id>a</s:Id><n:Port>1</n:Port></o><o><s:Id>b</s:Id>"
              "</o></a:List><a:Tags><z>p</z><z>2</z><a><z>7</z><z>8</z></a></a:Tags><b:Flag>true</b:Flag><u:Nil>null</u:Nil>"
              "<o:Empty>{ }</o:Empty></Dev>");
    EXPECT_EQ(d.json.GetXml("").substr(0, 3), "<o>");
    Doc a("[5,6,[7,8]]");
    EXPECT_EQ(a.json.Dump(), "[5,6,[7,8]]");
    // The given name replaces the tag of an object root only; an array root keeps its a.
    EXPECT_EQ(a.json.GetXml("Dev"), "<a><z>5</z><z>6</z><a><z>7</z><z>8</z></a></a>");
    Doc q("{'k':'v', n:1}");
    EXPECT_EQ(q.json.Dump(), R"({"k":"v","n":1})");
    Doc none("");
    EXPECT_EQ(none.json.Dump(), "");
    EXPECT_EQ(none.json.GetXml("Dev"), "");
}

TEST(JsonLookupEdit, DeleteKeyChangesTheTreeNotTheText) {
    struct Case {
        const char* text;
        const char* key;
        const char* dump;
    };
    // A container left empty by the deletion goes too: removing a.x from {"a":{"x":1},"b":2}
    // leaves {"b":2}. The root is the exception.
    const Case cases[] = {
        {R"({"a":1,"b":2})", "a", R"({"b":2})"},
        {R"({"a":{"x":1},"b":2})", "a.x", R"({"b":2})"},
        {R"({"b":2,"a":{"x":1}})", "a.x", R"({"b":2})"},
        {R"({"a":[1,2],"b":0})", "a[0]", R"({"a":[2],"b":0})"},
        {R"({"a":[1],"b":0})", "a[0]", R"({"b":0})"},
        {R"({"a":[1,2],"b":0})", "a", R"({"b":0})"},
        {R"({"a":1})", "a", "{}"},  // the root stays, empty
        {R"({"a":{"x":1}})", "a.x", "{}"},
    };
    for (const Case& c : cases) {
        Doc d(c.text);
        ASSERT_TRUE(d.loaded);
        EXPECT_TRUE(d.json.DeleteKey(c.key, true)) << c.key;
        EXPECT_EQ(d.json.Dump(), c.dump) << c.text << " - " << c.key;
        // The empty key still answers with the text as loaded, so after a deletion only Dump shows
        // the current tree.
        EXPECT_EQ(d.json.Get("", true), c.text);
        // Indexed keys are left out because later elements move up: once a[0] is gone from [1,2],
        // a[0] finds the 2.
        if (std::string(c.key).find('[') == std::string::npos) EXPECT_EQ(d.json.Get(c.key, false), "");
    }
    Doc d(R"({"a":1})");
    // The empty key is accepted, and the root is still there afterwards: the next call complains
    // of the key zz, not of a missing root.
    EXPECT_TRUE(d.json.DeleteKey("", true));
    EXPECT_FALSE(d.json.DeleteKey("zz", true));
    EXPECT_EQ(d.out.text, "GetCheck: key not found...zz\n");
    Doc none("");
    EXPECT_FALSE(none.json.DeleteKey("a", false));
}

TEST(JsonLookupAccess, NullNodesAndStringForms) {
    // Escaped, single and plain double quotes may be mixed within one object.
    Doc d(R"({\"k\":\"v\", 'q':"w"})");
    ASSERT_TRUE(d.loaded) << d.out.text;
    EXPECT_EQ(d.json.Get("k", true), "v");
    EXPECT_EQ(d.json.Get("q", true), "w");
    std::string s;
    int32_t type = 9;
    // A null node is refused with a message, and GetValue also resets the type to 0.
    EXPECT_FALSE(d.json.GetProperty(nullptr, &s));
    EXPECT_FALSE(d.json.GetValue(nullptr, &s, &type));
    EXPECT_EQ(type, 0);
    EXPECT_NE(d.out.text.find("GetProperty: NULL argument...\nGetValue: NULL argument...\n"), std::string::npos);
}
