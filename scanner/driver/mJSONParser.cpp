/*
 * Checks a JSON text by recursive descent and keeps the result as a tree of nodes that hold
 * offsets and lengths, not values. Load copies the text, and the Parse methods move one shared
 * read position over that copy while they hang nodes below the root. GetKeyValue later walks the
 * finished tree and cuts the wanted piece out of the copy, so tree and copy have to live and die
 * together. A Parse method that returns false ends the whole parse, with the position left where
 * the trouble was found.
 */
#include "mJSONParser.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// Recurses into children but loops over siblings, so the stack depth follows the nesting, which
// the parser limits, and not the length of a list. The next pointer is read before the node is
// deleted.
void FreeTree(Property* node) {
    while (node) {
        FreeTree(node->pChild);
        Property* next = node->pNext;
        delete node;
        node = next;
    }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/* Appends a child at the end of a node's list. */
Property* NewChild(Property* parent) {
    // The node is linked in before it is parsed, so a parse that fails half-way still leaves it
    // reachable for FreeTree. The list is walked from its head for each append, so the cost grows
    // with the number of siblings.
    Property* node = new Property;
    Property** slot = &parent->pChild;
    while (*slot) slot = &(*slot)->pNext;
    *slot = node;
    return node;
}

}  // namespace

mJSONParser::~mJSONParser() { Unload(); }

// Releases tree, last result and text, and sets the pointers to null, so it may be called
// repeatedly and on an object that has loaded nothing. A value pointer handed out by GetKeyValue
// is invalid afterwards.
void mJSONParser::Unload() {
    FreeTree(pRoot);
    pRoot = nullptr;
    std::free(pResult);
    pResult = nullptr;
    std::free(pText);
    pText = nullptr;
    nPosition = 0;
    nLength = 0;
}

void mJSONParser::SkipSpace() {
    while (!AtEnd() && IsSpace(pText[nPosition])) ++nPosition;
}

bool mJSONParser::Load(const char* text, long* errorOffset) {
    Unload();
    const size_t length = text ? std::strlen(text) : 0;
    // Positions and lengths are int32_t, so a longer text could not be addressed. The former
    // document is already gone at this point, even if the new text is refused.
    if (length == 0 || length > 0x7FFFFFFF) return false;
    pText = static_cast<char*>(std::malloc(length + 1));
    if (!pText) return false;
    std::memcpy(pText, text, length + 1);
    nLength = int32_t(length);
    bool ok = false;
    try {
        pRoot = new Property;
        pRoot->nType = kJsonRoot;
        nPosition = 0;
        ok = Deserialize();
        if (ok) {
            // One value must fill the whole text apart from white space: {"a":1} x fails with
            // offset 8, the place of the x.
            SkipSpace();
            ok = AtEnd();
        }
    } catch (const std::bad_alloc&) {
        // Node allocation uses plain new, and its exception is turned into an ordinary failure
        // here. The nodes made so far stay linked to pRoot until the next Unload.
        ok = false;
    }
    if (errorOffset) *errorOffset = ok ? 0 : nPosition;
    if (!ok) DbgPrintf(1, "Load: we found error...offset = %ld", long(nPosition));
    return ok;
}

bool mJSONParser::Deserialize() {
    Property* top = NewChild(pRoot);
    SkipSpace();
    if (AtEnd()) {
        DbgPrintf(1, "Deserialize: we ran out of data...");
        return false;
    }
    // The outermost value must be an object or an array; a bare string, number or literal is
    // refused. Its depth counts as 1.
    if (pText[nPosition] == '{') return ParseObject(top, 1);
    if (pText[nPosition] == '[') return ParseArray(top, 1);
    DbgPrintf(1, "Deserialize: bad token...");
    return false;
}

bool mJSONParser::ParseObject(Property* node, int depth) {
    node->nType = kJsonObject;
    // The offset is that of the opening brace, and the length is filled in at the closing one,
    // both included. In {"a":[1,2]} the object has offset 0 and length 11, the key offset 1 and
    // length 3, the array offset 5 and length 5.
    node->nValueOffset = uint32_t(nPosition);
    if (depth > kMaxDepth) {
        DbgPrintf(1, "ParseObject: nested too deep...");
        return false;
    }
    ++nPosition;
    SkipSpace();
    // The empty object is settled before the loop, so it gets no child node. It also means that a
    // closing brace after a comma is not accepted: {"a":1,} fails when ParseString looks for the
    // next key.
    if (!AtEnd() && pText[nPosition] == '}') {
        ++nPosition;
        node->nValueLength = int32_t(nPosition - int32_t(node->nValueOffset));
        return true;
    }
    for (;;) {
        Property* member = NewChild(node);
        SkipSpace();
        if (AtEnd()) break;
        if (!ParseString(&member->nKeyOffset, &member->nKeyLength)) {
            DbgPrintf(1, "ParseObject: ParseString failed...");
            return false;
        }
        SkipSpace();
        if (AtEnd()) break;
        if (pText[nPosition] != ':') {
            DbgPrintf(1, "ParseObject: expected a colon...");
            return false;
        }
        ++nPosition;
        SkipSpace();
        if (AtEnd()) break;
        // The depth is passed on unchanged; ParseValue adds one when the value is itself an object
        // or array.
        if (!ParseValue(member, depth)) {
            DbgPrintf(1, "ParseObject: ParseValue failed...");
            return false;
        }
        SkipSpace();
        if (AtEnd()) break;
        if (pText[nPosition] == ',') {
            ++nPosition;
            continue;
        }
        if (pText[nPosition] == '}') {
            ++nPosition;
            node->nValueLength = int32_t(nPosition - int32_t(node->nValueOffset));
            return true;
        }
        DbgPrintf(1, "ParseObject: expected a closing curly...");
        return false;
    }
    DbgPrintf(1, "ParseObject: we ran out of data...");
    return false;
}

// Works as ParseObject does, but its children have no key: their key length stays 0, which is how
// GetKeyValue tells them from members. A comma before the closing bracket fails in ParseValue,
// which knows no value that starts with a bracket of that kind.
bool mJSONParser::ParseArray(Property* node, int depth) {
    node->nType = kJsonArray;
    node->nValueOffset = uint32_t(nPosition);
    if (depth > kMaxDepth) {
        DbgPrintf(1, "ParseArray: nested too deep...");
        return false;
    }
    ++nPosition;
    SkipSpace();
    if (!AtEnd() && pText[nPosition] == ']') {
        ++nPosition;
        node->nValueLength = int32_t(nPosition - int32_t(node->nValueOffset));
        return true;
    }
    for (;;) {
        Property* element = NewChild(node);
        SkipSpace();
        if (AtEnd()) break;
        if (!ParseValue(element, depth)) {
            DbgPrintf(1, "ParseArray: ParseValue failed...");
            return false;
        }
        SkipSpace();
        if (AtEnd()) break;
        if (pText[nPosition] == ',') {
            ++nPosition;
            continue;
        }
        if (pText[nPosition] == ']') {
            ++nPosition;
            node->nValueLength = int32_t(nPosition - int32_t(node->nValueOffset));
            return true;
        }
        DbgPrintf(1, "ParseArray: expected a closing square bracket...");
        return false;
    }
    DbgPrintf(1, "ParseArray: we ran out of data...");
    return false;
}

bool mJSONParser::ParseValue(Property* node, int depth) {
    const char c = pText[nPosition];
    // A single quote or a backslash is no valid start either; sending it to ParseString gets it
    // refused there with the message about the missing double quote.
    if (c == '"' || c == '\'' || c == '\\') {
        node->nType = kJsonString;
        return ParseString(&node->nValueOffset, &node->nValueLength);
    }
    if (c == '-' || IsDigit(c)) return ParseNumber(node);
    if (c == '[') return ParseArray(node, depth + 1);
    if (c == '{') return ParseObject(node, depth + 1);
    // Each table is indexed by the position of the letter that did not match. Entry 0 is not
    // reached, because the first letter has already selected the word.
    static const char* const kTrue[] = {"", "ParseValue: it ain't tRue...", "ParseValue: it ain't trUe...",
                                        "ParseValue: it ain't truE..."};
    static const char* const kFalse[] = {"", "ParseValue: it ain't fAlse...", "ParseValue: it ain't faLse...",
                                         "ParseValue: it ain't falSe...", "ParseValue: it ain't falsE..."};
    static const char* const kNull[] = {"ParseValue: it ain't NULL...", "ParseValue: it ain't NULL...",
                                        "ParseValue: it ain't NULL...", "ParseValue: it ain't NULL..."};
    if (c == 't') return ParseLiteral(node, "true", kJsonBool, kTrue);
    if (c == 'f') return ParseLiteral(node, "false", kJsonBool, kFalse);
    if (c == 'n') return ParseLiteral(node, "null", kJsonNull, kNull);
    DbgPrintf(1, "ParseValue: unexpected token");
    return false;
}

// Looks no further than the word itself. In [truex] the word is accepted, and the array then fails
// because x is neither a comma nor a closing bracket.
bool mJSONParser::ParseLiteral(Property* node, const char* word, int type, const char* const* messages) {
    const int32_t start = nPosition;
    for (int i = 0; word[i]; ++i, ++nPosition) {
        if (AtEnd() || pText[nPosition] != word[i]) {
            DbgPrintf(1, "%s", messages[i]);
            return false;
        }
    }
    node->nType = type;
    node->nValueOffset = uint32_t(start);
    node->nValueLength = nPosition - start;
    return true;
}

// Stores offset and length with both quotes included, so "ab" has length 4 and an empty string
// length 2. The outputs are written on success alone, and escapes are checked but not decoded.
bool mJSONParser::ParseString(uint32_t* offset, int32_t* length) {
    if (AtEnd() || pText[nPosition] != '"') {
        DbgPrintf(1, "ParseString: expected a opening doublequote...");
        return false;
    }
    const int32_t start = nPosition++;
    while (!AtEnd()) {
        // Read as unsigned, so that bytes of 128 and above, as in UTF-8 text, are not negative and
        // do not fall under the control character test.
        const unsigned char c = static_cast<unsigned char>(pText[nPosition]);
        if (c == '"') {
            ++nPosition;
            *offset = uint32_t(start);
            *length = nPosition - start;
            return true;
        }
        if (c < 32 || c == 127) {
            DbgPrintf(1, "ParseString: detected a control character...");
            return false;
        }
        if (c != '\\') {
            ++nPosition;
            continue;
        }
        ++nPosition;
        if (AtEnd()) break;
        const char e = pText[nPosition];
        // strchr also finds the terminating zero of its list, so a zero character has to be
        // excluded separately.
        if (std::strchr("\"\\/bfnrt", e) && e != '\0') {
            ++nPosition;
            continue;
        }
        if (e == 'u') {
            static const char* const kDigit[] = {"ParseString: it ain't a \\uXxxx", "ParseString: it ain't a \\uxXxx",
                                                 "ParseString: it ain't a \\uxxXx", "ParseString: it ain't a \\uxxxX"};
            ++nPosition;
            // Exactly four hex digits must follow. The index of the first bad one picks the
            // message whose capital X marks its place.
            for (int i = 0; i < 4; ++i, ++nPosition) {
                if (AtEnd() || !IsHex(pText[nPosition])) {
                    DbgPrintf(1, "%s", kDigit[i]);
                    return false;
                }
            }
            continue;
        }
        DbgPrintf(1, "ParseString: bad escape character at (%d)...<%d>", int(nPosition), int(e));
        return false;
    }
    DbgPrintf(1, "ParseString: expected a closing quote or something...");
    return false;
}

// Follows the JSON grammar: optional minus, integer part, optional fraction, optional exponent.
// The text is checked and not converted, so no number is too large or loses precision here.
bool mJSONParser::ParseNumber(Property* node) {
    const int32_t start = nPosition;
    auto ended = [this] {
        if (AtEnd()) return true;
        const char c = pText[nPosition];
        return IsSpace(c) || c == ',' || c == ']' || c == '}';
    };
    auto fail = [](const char* message) {
        DbgPrintf(1, "%s", message);
        return false;
    };
    if (pText[nPosition] == '-') {
        ++nPosition;
        if (AtEnd() || !IsDigit(pText[nPosition])) return fail("ParseNumber: problem with how minus is being used...");
    }
    // A zero must stand alone before the fraction or exponent: 0.5 passes and 05 fails.
    if (pText[nPosition] == '0') {
        ++nPosition;
        if (!AtEnd() && IsDigit(pText[nPosition])) return fail("ParseNumber: found a leading zero...");
    } else {
        while (!AtEnd() && IsDigit(pText[nPosition])) ++nPosition;
    }
    if (!AtEnd() && pText[nPosition] == '.') {
        ++nPosition;
        if (AtEnd() || !IsDigit(pText[nPosition])) return fail("ParseNumber: bad decimal point...");
        while (!AtEnd() && IsDigit(pText[nPosition])) ++nPosition;
    }
    if (!AtEnd() && (pText[nPosition] == 'e' || pText[nPosition] == 'E')) {
        ++nPosition;
        if (!AtEnd() && (pText[nPosition] == '+' || pText[nPosition] == '-')) ++nPosition;
        if (AtEnd() || !IsDigit(pText[nPosition])) return fail("ParseNumber: bad exponent...");
        while (!AtEnd() && IsDigit(pText[nPosition])) ++nPosition;
    }
    // A number always sits inside an object or array, so a text that ends right after it lacks the
    // closing bracket.
    if (AtEnd()) return fail("ParseNumber: problem with a number...");
    // What follows must be white space, a comma or a closing bracket. 1.2.3 stops at the second
    // point and 12x at the x, each with its own message.
    if (!ended()) {
        const char c = pText[nPosition];
        if (IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
            return fail("ParseNumber: problem with a number...");
        return fail("ParseNumber: not a valid token in a number...");
    }
    node->nType = kJsonNumber;
    node->nValueOffset = uint32_t(start);
    node->nValueLength = nPosition - start;
    return true;
}

// Resolves one dot-separated segment per turn of the loop. For "a[1]" in {"a":[1,2]} the name is a
// and the index 1, so the second element is taken and "2" is returned with type kJsonNumber. A
// null or empty path returns before the former result is freed.
bool mJSONParser::GetKeyValue(const char* keyPath, char** value, int* type) {
    if (!keyPath || !*keyPath) return false;
    std::free(pResult);
    pResult = nullptr;
    if (!pRoot || !pRoot->pChild) return false;
    const Property* top = pRoot->pChild;
    if (top->nType != kJsonArray && top->nType != kJsonObject) return false;
    const Property* list = top->pChild;
    const std::string path = keyPath;
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find('.', start);
        const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        std::string name = segment;
        long index = -1;
        const size_t open = segment.find('[');
        if (open != std::string::npos) {
            const size_t close = segment.find(']', open);
            // The closing bracket must end the segment, so "a[1]x" and a second index as in
            // "a[1][2]" are refused.
            if (close == std::string::npos || close != segment.size() - 1) return false;
            const std::string digits = segment.substr(open + 1, close - open - 1);
            index = 0;
            for (char c : digits) {
                // The limit is tested before the multiplication: the largest value let through,
                // 100000000, becomes at most 1000000009, which still fits a 32-bit long.
                if (!IsDigit(c) || index > 100000000) return false;
                index = index * 10 + (c - '0');
            }
            name = segment.substr(0, open);
        }
        const Property* found = nullptr;
        // The search stops at the first match, so of duplicate names the earliest in the text
        // wins. The stored key is compared without its quotes and with its escapes as written.
        for (const Property* n = list; n && !found; n = n->pNext) {
            if (n->nKeyLength < 2) continue;  // elements of an array have no name
            const size_t length = size_t(n->nKeyLength - 2);
            if (length == name.size() && std::memcmp(pText + n->nKeyOffset + 1, name.data(), length) == 0) found = n;
        }
        if (!found) return false;
        if (index >= 0) {
            if (found->nType != kJsonArray) return false;
            const Property* element = found->pChild;
            for (long i = 0; element && i < index; ++i) element = element->pNext;
            if (!element) return false;
            found = element;
        }
        if (dot == std::string::npos) {
            // Strings lose their two quotes: the copy starts one character later and is two
            // shorter. An empty string still gets one byte for the terminator, so success always
            // yields a valid pointer.
            const bool quoted = found->nType == kJsonString;
            const int32_t length = quoted ? found->nValueLength - 2 : found->nValueLength;
            const char* text = pText + found->nValueOffset + (quoted ? 1 : 0);
            pResult = static_cast<char*>(std::malloc(size_t(length) + 1));
            if (!pResult) return false;
            std::memcpy(pResult, text, size_t(length));
            pResult[length] = '\0';
            *value = pResult;
            *type = found->nType;
            return true;
        }
        // More path remains, but a scalar or an empty container has nothing to search.
        if (!found->pChild) return false;
        list = found->pChild;
        start = dot + 1;
    }
}

}  // namespace ovrdrv
