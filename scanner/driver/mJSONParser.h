/* A strict JSON reader: parses a text into a tree of offsets into its own
 * copy and answers key paths ("a.b[1]") with the raw text of a value:
 * strings without their quotes (escapes kept), numbers as written, objects
 * and arrays as their whole text. Member names match exactly; white space
 * is the JSON set (space, tab, line feed, carriage return). Nesting deeper
 * than kMaxDepth is refused. Parse messages go to the driver log. */
#ifndef OVRDRV_MJSONPARSER_H
#define OVRDRV_MJSONPARSER_H

#include <cstdint>

namespace ovrdrv {

enum JsonType { kJsonArray = 1, kJsonObject = 2, kJsonString = 3, kJsonBool = 4, kJsonNumber = 5, kJsonNull = 6,
                kJsonRoot = 7 };

struct Property {
    Property* pNext = nullptr;
    Property* pChild = nullptr;
    int32_t nType = 0;
    uint32_t nKeyOffset = 0;
    int32_t nKeyLength = 0;
    uint32_t nValueOffset = 0;
    int32_t nValueLength = 0;
};

class mJSONParser {
public:
    static constexpr int kMaxDepth = 64;

    mJSONParser() = default;
    virtual ~mJSONParser();
    mJSONParser(const mJSONParser&) = delete;
    mJSONParser& operator=(const mJSONParser&) = delete;

    /* Parses text; on failure *errorOffset is where parsing stopped. An empty
     * text fails at once and leaves *errorOffset alone. */
    bool Load(const char* text, long* errorOffset);
    /* The value of a key path; the text stays valid until the next look-up,
     * Load or Unload. A failure leaves both outputs alone. */
    bool GetKeyValue(const char* keyPath, char** value, int* type);
    void Unload();

private:
    void SkipSpace();
    bool AtEnd() const { return nPosition >= nLength; }
    bool Deserialize();
    bool ParseValue(Property* node, int depth);
    bool ParseObject(Property* node, int depth);
    bool ParseArray(Property* node, int depth);
    bool ParseString(uint32_t* offset, int32_t* length);
    bool ParseNumber(Property* node);
    bool ParseLiteral(Property* node, const char* word, int type, const char* const* messages);

    char* pText = nullptr;
    char* pResult = nullptr;
    int32_t nPosition = 0;
    int32_t nLength = 0;
    Property* pRoot = nullptr;
};

}  // namespace ovrdrv

#endif
