/* JsonLookup: the earlier build's small JSON reader and writer, through which
 * its device lists read the scanner service's device file. It keeps the
 * text once and a tree of nodes that point into it by offset and length;
 * nothing is copied or unescaped until a query asks for a value. Tokens are
 * separated by spaces only (tabs and line breaks are not white space here).
 *
 * Every diagnostic goes to the message writer, by default the standard
 * output as the reader's messages always went (a line feed after the
 * messages that end a line); the library's device lists hand it the driver
 * log instead, since a scan front end may write its image to standard
 * output. Nesting deeper than kMaxDepth and texts of 4 GiB or more are
 * refused. */
#ifndef OVRDRV_EARLIER_JSONLOOKUP_H
#define OVRDRV_EARLIER_JSONLOOKUP_H

#include <cstdint>
#include <string>

namespace ovrdrv {

class JsonLookup {
public:
    /* Kind codes of the nodes (GetType, GetCheck). */
    enum Kind : int32_t { kNone = 0, kArray = 1, kObject = 2, kString = 3, kBoolean = 4, kNumber = 5, kNull = 6 };
    static constexpr uint32_t kMaxDepth = 64;

    struct Property {
        uint8_t isFirstChild = 0;   // prev is the container
        Property* prev = nullptr;   // the container or the previous sibling
        Property* next = nullptr;   // owned
        Property* child = nullptr;  // owned
        int32_t type = kNone;
        uint32_t keyStart = 0, keyLength = 0;
        uint32_t valueStart = 0, valueLength = 0;
    };

    /* A diagnostic's text, and whether a line feed ends it. */
    using MessageWriter = void (*)(const char* text, bool lineFeed, void* context);

    JsonLookup();
    virtual ~JsonLookup();
    JsonLookup(const JsonLookup&) = delete;
    JsonLookup& operator=(const JsonLookup&) = delete;

    void SetMessageWriter(MessageWriter writer, void* context);

    /* An empty text loads as no document (true); on failure *errorIndex is
     * the offset where parsing stopped and the document is empty. */
    bool Load(std::string text, int64_t* errorIndex);
    void Unload();

    bool GetCheck(const std::string& key, std::string* value, int32_t* type, bool report);
    std::string Get(const std::string& key, bool report);
    std::string GetJson(const std::string& key);
    int32_t GetType(const std::string& key);
    bool DeleteKey(const std::string& key, bool report);
    std::string Dump();
    std::string GetXml(const std::string& rootName);

    bool GetProperty(const Property* node, std::string* out);
    bool GetValue(const Property* node, std::string* out, int32_t* type);
    static void stringReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement);

    const Property* root() const { return m_property; }

private:
    bool Deserialize(uint32_t& pos);
    bool ParseValue(Property* node, uint32_t& pos);
    bool ParseObject(Property* node, uint32_t& pos);
    bool ParseArray(Property* node, uint32_t& pos);
    bool ParseString(Property* node, uint32_t& pos, bool isValue);
    bool ParseNumber(Property* node, uint32_t& pos);
    bool SkipWhitespace(uint32_t& pos) const;
    static void FreeProperty(Property* node);
    /* The node a key path addresses, or null (with the message when report). */
    Property* Find(const std::string& key, bool report);
    std::string DumpPrivate(const Property* node);
    std::string GetXmlPrivate(const Property* node, const std::string& rootName, uint32_t level, std::string text);
    void Say(const char* text);                         // as puts
    void SayF(const char* format, ...) __attribute__((format(printf, 2, 3)));  // as printf
    char At(uint32_t pos) const { return pos < m_text.size() ? m_text[pos] : '\0'; }

    std::string m_text;
    Property* m_property = nullptr;
    uint32_t depth_ = 0;
    MessageWriter writer_;
    void* context_ = nullptr;
};

}  // namespace ovrdrv

#endif
