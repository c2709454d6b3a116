/*
 * Parses a JSON text into a tree of nodes, looks values up by a dotted key, deletes nodes and
 * writes the tree out as JSON or XML. Load keeps the text and has Deserialize build the tree; a
 * failed parse drops both. Nodes hold no strings, just offsets and lengths into m_text, so the
 * text must stay unchanged as long as the tree lives. Find resolves a key for both GetCheck and
 * DeleteKey, and GetCheck in turn serves Get, GetJson and GetType. Failures are reported through
 * the message writer, and a failed parse leaves its position for Load to return.
 */
#include "JsonLookup.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace ovrdrv {

namespace {

// Say asks for the line feed and SayF does not, so a SayF format has to carry its own newline
// where one is wanted.
void StandardOutput(const char* text, bool lineFeed, void*) {
    std::fputs(text, stdout);
    if (lineFeed) std::fputc('\n', stdout);
}

bool NameChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The range test keeps the locale from adding letters above ASCII, and the unsigned value
    // matters because isalpha is undefined for negative arguments other than EOF.
    return (u < 128 && std::isalpha(u)) || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool Quote(char c) { return c == '"' || c == '\''; }

}  // namespace

JsonLookup::JsonLookup() : writer_(&StandardOutput) {}

JsonLookup::~JsonLookup() { Unload(); }

void JsonLookup::SetMessageWriter(MessageWriter writer, void* context) {
    // A null writer brings the standard output back, so Say and SayF can call writer_ without a
    // test.
    writer_ = writer ? writer : &StandardOutput;
    context_ = context;
}

void JsonLookup::Say(const char* text) { writer_(text, true, context_); }

void JsonLookup::SayF(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters plus the terminator, which can happen when Find
    // reports a long key.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    writer_(line, false, context_);
}

// The previous document is dropped before the new text is looked at, so it is gone even when
// loading fails. An empty text counts as success but leaves no tree, and GetCheck then fails until
// another text is loaded. On a parse failure errorIndex receives the offset where parsing stopped.
bool JsonLookup::Load(std::string text, int64_t* errorIndex) {
    if (errorIndex) *errorIndex = 0;
    Unload();
    if (text.empty()) return true;
    if (text.size() >= 0xFFFFFFFFull) {  // offsets are 32-bit
        Say("Load: text too large...");
        return false;
    }
    m_text = std::move(text);
    uint32_t pos = 0;
    depth_ = 0;
    if (Deserialize(pos)) return true;
    if (errorIndex) *errorIndex = int64_t(pos);
    // Deserialize leaves a partly built tree hanging on m_property when it fails; this frees it
    // together with the text.
    Unload();
    return false;
}

void JsonLookup::Unload() {
    m_text.clear();
    FreeProperty(m_property);
    m_property = nullptr;
}

// Frees the node, its children and every sibling after it. To free one node alone, its next
// pointer must be cleared first, as DeleteKey does. Siblings are walked in a loop and just
// children recurse, so the stack use follows the nesting depth and not the length of a list.
void JsonLookup::FreeProperty(Property* node) {
    while (node) {
        Property* next = node->next;
        FreeProperty(node->child);
        delete node;
        node = next;
    }
}

bool JsonLookup::SkipWhitespace(uint32_t& pos) const {
    while (pos < m_text.size() && m_text[pos] == ' ') ++pos;
    // A true result means that pos is inside the text, which is why the callers index m_text
    // directly afterwards.
    return pos < m_text.size();
}

bool JsonLookup::Deserialize(uint32_t& pos) {
    if (m_text.empty()) {
        Say("Deserialize: NULL arguments...");
        return false;
    }
    // The root is attached before anything is parsed, so every failure below leaves it where
    // Unload can find it. It must be an object or an array; a bare string or number is refused as
    // a bad token.
    m_property = new Property();
    if (!SkipWhitespace(pos)) {
        Say("Deserialize: we ran out of data...");
        return false;
    }
    if (m_text[pos] == '{') {
        m_property->type = kObject;
        if (!ParseObject(m_property, pos)) {
            Say("Deserialize: ParseObject failed...");
            return false;
        }
    } else if (m_text[pos] == '[') {
        m_property->type = kArray;
        if (!ParseArray(m_property, pos)) {
            Say("Deserialize: ParseArray failed...");
            return false;
        }
    } else {
        Say("Deserialize: bad token...");
        return false;
    }
    // True here means that a character is left after the root's closing bracket, which makes the
    // whole text invalid. Trailing spaces are accepted.
    if (SkipWhitespace(pos)) {
        Say("Deserialize: found cruft...");
        return false;
    }
    return true;
}

// Expects pos on the opening curly and leaves it just past the closing one. Members are chained in
// text order, and an empty object keeps no child.
bool JsonLookup::ParseObject(Property* node, uint32_t& pos) {
    if (At(pos) != '{') {
        Say("ParseObject: expected open curly...");
        return false;
    }
    const uint32_t start = pos++;
    auto ranOut = [this]() {
        Say("ParseObject: we ran out of data...");
        return false;
    };
    if (!SkipWhitespace(pos)) return ranOut();
    if (m_text[pos] != '}') {
        Property* last = nullptr;
        for (;;) {
            // Each member is linked into the tree before its name and value are parsed, so a
            // failure halfway leaks nothing: Unload reaches it through the parent.
            Property* member = new Property();
            if (last) {
                last->next = member;
                member->prev = last;
            } else {
                node->child = member;
                // The first child's prev points to its container instead of a sibling, and
                // isFirstChild tells the two meanings apart. DeleteKey depends on this to climb
                // and to relink.
                member->prev = node;
                member->isFirstChild = 1;
            }
            last = member;
            if (!SkipWhitespace(pos)) return ranOut();
            if (!ParseString(member, pos, false)) {
                Say("ParseObject: ParseString failed...");
                return false;
            }
            if (!SkipWhitespace(pos)) return ranOut();
            if (m_text[pos] != ':') {
                Say("ParseObject: expected a colon...");
                return false;
            }
            ++pos;
            if (!SkipWhitespace(pos)) return ranOut();
            if (!ParseValue(member, pos)) {
                Say("ParseObject: ParseValue failed...");
                return false;
            }
            if (!SkipWhitespace(pos)) return ranOut();
            // A comma always leads to another member, so a trailing one as in {"a":1,} fails in
            // ParseString, where the curly is not a valid name start.
            if (m_text[pos] != ',') break;
            if (++pos >= m_text.size()) {
                Say("ParseObject: expected a closing curly...");
                return false;
            }
        }
        if (m_text[pos] != '}') {
            Say("ParseObject: expected a closing curly...");
            return false;
        }
    }
    node->type = kObject;
    node->valueStart = start;
    // pos is still on the closing curly, hence the + 1: {"a":1} at offset 0 has it at 6 and gets
    // length 7, brackets included.
    node->valueLength = pos - start + 1;
    ++pos;
    return true;
}

// Works like ParseObject, with the same linking rules, but reads no names. Elements therefore keep
// an empty key, which GetProperty returns as an empty name and which Find, DumpPrivate and
// GetXmlPrivate use to recognise them.
bool JsonLookup::ParseArray(Property* node, uint32_t& pos) {
    if (At(pos) != '[') {
        Say("ParseArray: expected a open square bracket...");
        return false;
    }
    const uint32_t start = pos++;
    if (!SkipWhitespace(pos)) {
        Say("ParseObject: we ran out of data...");
        return false;
    }
    if (m_text[pos] != ']') {
        Property* last = nullptr;
        for (;;) {
            Property* element = new Property();
            if (last) {
                last->next = element;
                element->prev = last;
            } else {
                node->child = element;
                element->prev = node;
                element->isFirstChild = 1;
            }
            last = element;
            if (!SkipWhitespace(pos)) {
                Say("ParseObject: we ran out of data...");
                return false;
            }
            if (!ParseValue(element, pos)) {
                Say("ParseArray: ParseValue failed...");
                return false;
            }
            if (!SkipWhitespace(pos)) {
                Say("ParseArray: we ran out of data...");
                return false;
            }
            if (m_text[pos] != ',') break;
            if (++pos >= m_text.size()) {
                SayF("ParseArray: expected a closing square bracket...");
                return false;
            }
        }
        if (m_text[pos] != ']') {
            SayF("ParseArray: expected a closing square bracket...");
            return false;
        }
    }
    node->type = kArray;
    node->valueStart = start;
    node->valueLength = pos - start + 1;
    ++pos;
    return true;
}

// The first character alone decides which parser runs. On success pos is just past the value, and
// the caller checks what follows, so the stray letter in truex is caught there and not here.
bool JsonLookup::ParseValue(Property* node, uint32_t& pos) {
    const char c = At(pos);
    if (c == '"' || c == '\'' || c == '\\') return ParseString(node, pos, true);
    if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(node, pos);
    if (c == '[' || c == '{') {
        // ParseArray and ParseObject come back here for nested values, so this limit bounds the
        // recursion of the parser and of the later tree walks. The root is entered from
        // Deserialize and is not counted.
        if (depth_ >= kMaxDepth) {
            SayF("ParseValue: nesting deeper than %u at (%d)...\n", kMaxDepth, int(pos));
            return false;
        }
        ++depth_;
        node->type = c == '[' ? kArray : kObject;
        const bool ok = c == '[' ? ParseArray(node, pos) : ParseObject(node, pos);
        --depth_;
        return ok;
    }
    /* The literals, letter by letter; the end of the text matches nothing. */
    struct Literal {
        char first;
        const char* rest;
        int32_t kind;
        // Indexed by the position in rest, so an entry needs one message for each letter after the
        // first.
        const char* const messages[4];
    };
    static const Literal kLiterals[] = {
        {'t', "rue", kBoolean, {"ParseValue: it ain't tRue...", "ParseValue: it ain't trUe...", "ParseValue: it ain't truE..."}},
        {'f', "alse", kBoolean,
         {"ParseValue: it ain't fAlse...", "ParseValue: it ain't faLse...", "ParseValue: it ain't falSe...",
          "ParseValue: it ain't falsE..."}},
        {'n', "ull", kNull, {"ParseValue: it ain't NULL...", "ParseValue: it ain't NULL...", "ParseValue: it ain't NULL..."}},
    };
    for (const Literal& l : kLiterals) {
        if (c != l.first) continue;
        uint32_t i = 0;
        for (; l.rest[i]; ++i) {
            if (At(pos + 1 + i) != l.rest[i]) {
                Say(l.messages[i]);
                // Leaves pos on the letter that did not match: for trxe at offset 0, i is 1 and
                // pos becomes 2.
                pos += 1 + i;
                return false;
            }
        }
        node->type = l.kind;
        node->valueStart = pos;
        node->valueLength = 1 + i;
        pos += 1 + i;
        return true;
    }
    SayF("ParseValue: unexpected token at (%d)...<%d>\n", int(pos), int(static_cast<signed char>(c)));
    return false;
}

// Accepts three forms: plain quotes of either kind, quotes that are themselves escaped as in
// \"ab\", and, for names only, bare words. The recorded span includes the delimiters; GetProperty
// and GetValue strip them. Escapes are checked but never decoded, so they stay in the text as
// written.
bool JsonLookup::ParseString(Property* node, uint32_t& pos, bool isValue) {
    const uint32_t start = pos;
    const uint32_t size = uint32_t(m_text.size());
    enum class Form { Backslash, Quoted, Bare } form;
    char delimiter = 0;
    uint32_t q = start;
    if (start + 1 < size && m_text[start] == '\\' && Quote(m_text[start + 1])) {
        form = Form::Backslash;
        delimiter = m_text[start + 1];
        q = start + 2;
    } else if (Quote(At(start))) {
        form = Form::Quoted;
        delimiter = m_text[start];
        q = start + 1;
    } else if (isValue) {
        Say("ParseString: expected an opening quote...");
        return false;
    } else if (NameChar(At(start))) {
        form = Form::Bare;
    } else {
        Say("ParseString: expected a valid property name...");
        return false;
    }
    auto finish = [&](uint32_t end, uint32_t next) {
        if (isValue) {
            node->type = kString;
            node->valueStart = start;
            node->valueLength = end - start;
        } else {
            node->keyStart = start;
            node->keyLength = end - start;
        }
        pos = next;
        return true;
    };
    while (q < size) {
        const char c = m_text[q];
        const unsigned char u = static_cast<unsigned char>(c);
        // Testing the unsigned value lets bytes from 128 up through, so UTF-8 text inside quotes
        // is not mistaken for control characters.
        if (u < 32 || u == 127) {
            Say("ParseString: detected a control character...");
            pos = q;
            return false;
        }
        // This has to come before the escape handling below, which would otherwise take the
        // closing \" for an escaped quote and run on past the end of the string.
        if (form == Form::Backslash && q + 1 < size && c == '\\' && m_text[q + 1] == delimiter)
            return finish(q + 2, q + 2);
        if (form == Form::Quoted && c == delimiter) return finish(q + 1, q + 1);
        // A bare word has no closing mark. It ends at the first character that cannot belong to a
        // name, and that character is left for ParseObject to check for the colon.
        if (!isValue && form != Form::Quoted && !NameChar(c)) return finish(q, q);
        if (c == '\\') {
            const char e = At(q + 1);
            if (q + 1 < size && (e == '"' || e == '/' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                                 e == 't')) {
                // Both characters are skipped together, so an escaped quote does not end the
                // string and an escaped backslash does not hide the quote after it.
                q += 2;
                continue;
            }
            if (q + 1 < size && e == 'u') {
                static const char* const kDigits[4] = {"ParseString: it ain't a \\uXxxx", "ParseString: it ain't a \\uxXxx",
                                                       "ParseString: it ain't a \\uxxXx", "ParseString: it ain't a \\uxxxX"};
                for (uint32_t i = 0; i < 4; ++i) {
                    if (!std::isxdigit(static_cast<unsigned char>(At(q + 2 + i))) || q + 2 + i >= size) {
                        Say(kDigits[i]);
                        pos = q + 2 + i;
                        return false;
                    }
                }
                q += 2;  // the digits are ordinary characters
                continue;
            }
            SayF("ParseString: bad escape character at (%d)...<%d>", int(q + 1), int(static_cast<signed char>(e)));
            pos = q + 1;
            return false;
        }
        ++q;
    }
    Say("ParseString: expected a closing quote or something...");
    pos = size;
    return false;
}

// Runs over the characters once, with flags for what has been seen so far, and records the span
// without converting it to a number. On success pos stays on the character that ended the number,
// which the caller still has to read as a comma or a closing bracket.
bool JsonLookup::ParseNumber(Property* node, uint32_t& pos) {
    const uint32_t start = pos;
    bool digit = false, leadingZero = false, point = false, exponent = false, expSign = false, expDigit = false;
    uint32_t q = start;
    auto fail = [&](const char* message) {
        Say(message);
        pos = q;
        return false;
    };
    for (;; ++q) {
        // The root is an object or an array, so a number can never be the last thing in a valid
        // text.
        if (q >= m_text.size()) return fail("ParseNumber: problem with a number...");
        const char c = m_text[q];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ']' || c == '}') break;
        const bool isDigit = c >= '0' && c <= '9';
        if (!isDigit && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return fail("ParseNumber: not a valid token in a number...");
        if (c == '-' && !exponent) {
            if (q != start) return fail("ParseNumber: problem with how minus is being used...");
        } else if (isDigit && !point && !exponent) {
            // A second digit after a first 0 is refused, so 01 fails, while 0.5 passes because the
            // point clears the flag.
            if (leadingZero) return fail("ParseNumber: found a leading zero...");
            if (c == '0' && !digit) leadingZero = true;
            else digit = true;
        } else if (c == '.') {
            if (point || (!digit && !leadingZero)) return fail("ParseNumber: bad decimal point...");
            point = true;
            leadingZero = false;
        } else if (c == 'e' || c == 'E') {
            if (exponent || (!digit && !leadingZero)) return fail("ParseNumber: bad exponent...");
            exponent = true;
        } else if (c == '+' || c == '-') {
            // One sign is allowed, after the e and before any exponent digit: 1e+5 passes, 1e5+
            // and 1e+-5 do not.
            if (!exponent || expSign || expDigit) return fail("ParseNumber: bad exponent...");
            expSign = true;
        } else if (isDigit) {
            if (exponent) expDigit = true;
            else digit = true;
        }
    }
    // Catches an exponent that ended without a digit, such as 1e or 1e+, which the loop cannot see
    // until the number is over.
    if (exponent && !expDigit) return fail("ParseNumber: bad exponent...");
    node->type = kNumber;
    node->valueStart = start;
    node->valueLength = q - start;
    pos = q;
    return true;
}

// Returns the name without its delimiters: one character is cut at each end of "ab", two at each
// end of \"ab\", and a bare word is returned whole. A node without a name is a success with an
// empty string; just a null node fails.
bool JsonLookup::GetProperty(const Property* node, std::string* out) {
    out->clear();
    if (!node) {
        Say("GetProperty: NULL argument...");
        return false;
    }
    if (node->keyLength == 0) return true;
    const std::string span = m_text.substr(node->keyStart, node->keyLength);
    const size_t n = span.size();
    if (Quote(span[0])) *out = n >= 2 ? span.substr(1, n - 2) : "";
    else if (n >= 2 && span[0] == '\\' && Quote(span[1])) *out = n >= 4 ? span.substr(2, n - 4) : "";
    else *out = span;
    return true;
}

// Strings lose their delimiters as in GetProperty. Every other type returns its span of the loaded
// text as it stands, so an object or array comes back as JSON with its brackets.
bool JsonLookup::GetValue(const Property* node, std::string* out, int32_t* type) {
    out->clear();
    if (type) *type = kNone;
    if (!node) {
        Say("GetValue: NULL argument...");
        return false;
    }
    if (type) *type = node->type;
    if (node->valueLength == 0) return true;
    const std::string span = m_text.substr(node->valueStart, node->valueLength);
    const size_t n = span.size();
    if (node->type != kString) *out = span;
    else if (n >= 2 && span[0] == '\\' && Quote(span[1])) *out = n >= 4 ? span.substr(2, n - 4) : "";
    else *out = n >= 2 ? span.substr(1, n - 2) : "";
    return true;
}

void JsonLookup::stringReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
    if (pattern.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again and the loop ends. An empty pattern would match at every position, hence
    // the test above.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + replacement.size()))
        text.replace(at, pattern.size(), replacement);
}

// Walks the key part by part: a.b[1].c takes member a, then the second element of its array b,
// then member c of that element. Dots always separate, so a name that contains one cannot be
// reached. m_property must not be null; both callers test it first. The result points into the
// tree and is valid until the node is deleted or the text unloaded.
JsonLookup::Property* JsonLookup::Find(const std::string& key, bool report) {
    Property* chain = m_property->child;
    size_t from = 0;
    std::string name;
    for (;;) {
        const size_t dot = key.find('.', from);
        const std::string part = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        const bool last = dot == std::string::npos;
        const size_t bracket = part.find('[');
        const std::string wanted = part.substr(0, bracket);
        Property* node = chain;
        for (; node; node = node->next)
            if (GetProperty(node, &name) && name == wanted) break;
        if (!node) break;
        if (node->type == kObject) {
            if (last) return node;
            chain = node->child;
        } else if (node->type == kArray && bracket != std::string::npos) {
            const std::string suffix = part.substr(bracket);
            unsigned index = 0;
            // Three characters are the least a subscript can have, as in [0]. A malformed one ends
            // the search as not found, just like an index past the last element.
            if (suffix.size() < 3 || suffix.back() != ']' ||
                std::sscanf(suffix.substr(1, suffix.size() - 2).c_str(), "%u", &index) != 1)
                break;
            Property* element = node->child;
            for (unsigned i = 0; element && i < index; ++i) element = element->next;
            if (!element) break;
            if (last) return element;
            // An element that is no object becomes the chain itself, and its empty name matches a
            // part that is only a subscript. With a = [[1],[2,3]], the key a[1].[0] reaches 2 this
            // way.
            chain = element->type == kObject ? element->child : element;
        } else {
            if (last) return node;
            break;
        }
        // Reached only when a dot was found, since the last part has returned or left the loop
        // above.
        from = dot + 1;
    }
    if (report) SayF("GetCheck: key not found...%s\n", key.c_str());
    return nullptr;
}

// Both outputs must be given and are reset first, so a failure leaves an empty value and kNone. An
// empty key asks for the whole document: the loaded text and the type of the root. The report flag
// silences just the message for a key that is not found.
bool JsonLookup::GetCheck(const std::string& key, std::string* value, int32_t* type, bool report) {
    value->clear();
    *type = kNone;
    if (!m_property) {
        Say("GetCheck: m_property is NULL...");
        return false;
    }
    if (key.empty()) {
        *value = m_text;
        *type = m_property->type;
        return true;
    }
    const Property* node = Find(key, report);
    return node && GetValue(node, value, type);
}

// A missing key and an empty value both come back as an empty string; use GetCheck where the
// difference matters.
std::string JsonLookup::Get(const std::string& key, bool report) {
    std::string value;
    int32_t type = kNone;
    GetCheck(key, &value, &type, report);
    return value;
}

std::string JsonLookup::GetJson(const std::string& key) {
    std::string value;
    int32_t type = kNone;
    if (!GetCheck(key, &value, &type, true)) return "";
    const size_t quote = value.find('"');
    // Meant for JSON carried inside a string. The first quote decides: if a backslash precedes it,
    // every \" becomes a plain quote, so {\"a\":1} turns into {"a":1}; otherwise the value is
    // returned unchanged.
    if (quote != std::string::npos && quote >= 1 && value[quote - 1] == '\\') stringReplaceAll(value, "\\\"", "\"");
    return value;
}

int32_t JsonLookup::GetType(const std::string& key) {
    std::string value;
    int32_t type = kNone;
    return GetCheck(key, &value, &type, true) ? type : kNone;
}

/* Removing a container's only child removes the container too, upwards;
 * at the root the document keeps an empty root. */
bool JsonLookup::DeleteKey(const std::string& key, bool report) {
    if (!m_property) {
        Say("GetCheck: m_property is NULL...");
        return false;
    }
    // Succeeds without removing anything; an empty key does not clear the document.
    if (key.empty()) return true;
    Property* remove = Find(key, report);
    if (!remove) return false;
    // For {"a":{"b":1},"c":2} and the key a.b, b is an only child, so the loop moves up to a,
    // which has a sibling and stops it; {"c":2} remains. The root test inside keeps the climb from
    // reaching the root, which has no container of its own.
    while (remove->isFirstChild && !remove->next) {
        Property* container = remove->prev;
        if (container == m_property) {
            m_property->child = nullptr;
            FreeProperty(remove);
            return true;
        }
        remove = container;
    }
    Property* next = remove->next;
    if (remove->isFirstChild) {
        Property* container = remove->prev;
        container->child = next;
        if (next) {
            // The successor takes over the role of first child, and both its flag and its prev
            // must change together or a later deletion would follow the wrong link.
            next->isFirstChild = 1;
            next->prev = container;
        }
    } else {
        remove->prev->next = next;
        if (next) next->prev = remove->prev;
    }
    // Without this, FreeProperty would free the siblings that stay in the tree as well.
    remove->next = nullptr;
    FreeProperty(remove);
    return true;
}

// Writes a node and its following siblings, each with a comma after it, and drops the last comma
// at the end. Names and strings come out in double quotes whatever form they were loaded in, so
// {a:1,b:'x'} gives {"a":1,"b":"x"}.
std::string JsonLookup::DumpPrivate(const Property* node) {
    std::string text, name, value;
    for (; node; node = node->next) {
        GetProperty(node, &name);
        const std::string namePart = name.empty() ? "" : "\"" + name + "\":";
        if (node->type == kObject || node->type == kArray) {
            text += namePart + (node->type == kObject ? "{" : "[");
            if (node->child) text += DumpPrivate(node->child);
            if (!text.empty() && text.back() == ',') text.pop_back();
            text += node->type == kObject ? "}," : "],";
        } else {
            GetValue(node, &value, nullptr);
            text += node->type == kString ? namePart + "\"" + value + "\"," : namePart + value + ",";
        }
    }
    if (!text.empty() && text.back() == ',') text.pop_back();
    return text;
}

// Built from the tree, so it shows the effect of DeleteKey, which leaves the loaded text
// untouched.
std::string JsonLookup::Dump() { return m_property ? DumpPrivate(m_property) : ""; }

std::string JsonLookup::GetXmlPrivate(const Property* node, const std::string& rootName, uint32_t level,
                                      std::string text) {
    // Indexed by the node's type, so the order must follow the values of the type constants. Only
    // named nodes get a prefix; nameless ones become a, o or z below.
    static const char* const kPrefixes[7] = {"", "a:", "o:", "s:", "b:", "n:", "u:"};
    std::string name, value;
    for (; node; node = node->next) {
        GetProperty(node, &name);
        std::string element;
        if (!name.empty()) element = std::string(node->type >= 0 && node->type <= 6 ? kPrefixes[node->type] : "") + name;
        else if (node->type == kArray) element = "a";
        else if (node->type == kObject) element = level == 0 && !rootName.empty() ? rootName : "o";
        else element = "z";
        text += "<" + element + ">";
        if (node->child) {
            // The text so far is handed down and comes back extended. The empty root name and the
            // raised level confine the caller's rootName to a root object; a root array is still
            // written as a.
            text = GetXmlPrivate(node->child, "", level + 1, text);
        } else {
            GetValue(node, &value, nullptr);
            text += value;
        }
        text += "</" + element + ">";
    }
    return text;
}

std::string JsonLookup::GetXml(const std::string& rootName) {
    return m_property ? GetXmlPrivate(m_property, rootName, 0, "") : "";
}

}  // namespace ovrdrv
