/* The ID-card reader library's card text parsers and the reply formatter
 * over arbitrary card texts and reply frames: every field stays within its
 * width, the record within the text buffer. */
#include <cstdint>
#include <cstring>
#include <vector>

#include "FqxRarod.h"

namespace {

void CheckFields() {
    const int fields[][2] = {{PEO_NAME, 31},   {PEO_SEX, 6},         {PEO_NATION, 11},     {PEO_BIRTH, 9},
                             {PEO_ADDRESS, 71}, {PEO_NUMBER, 19},    {PEO_OFFICE, 31},     {PEO_VALID_FROM, 9},
                             {PEO_VALID_TO, 9}, {PEO_EXTRA, 37}};
    for (const auto& f : fields)
        if (!std::memchr(m_PeoInf + f[0], 0, size_t(f[1]))) __builtin_trap();
    int16_t fingerprint;
    std::memcpy(&fingerprint, m_PeoInf + PEO_FP_LENGTH, 2);
    if (fingerprint < 0 || fingerprint > 1024) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    /* Two bytes of the fingerprint length, then the text, the photo and
     * the fingerprint data: a reply's layout. */
    std::vector<unsigned char> reply(2500, 0);
    std::memcpy(reply.data(), data, size < reply.size() ? size : reply.size());
    const unsigned char* text = reply.data() + 16;
    SetBaseData(text);
    CheckFields();
    SetBaseData1(text);
    CheckFields();
    SetBaseData_wgr(text);
    CheckFields();
    SetBaseData_gat(text);
    CheckFields();
    char record[1024];
    std::memset(record, 0x7F, sizeof record);
    GetCmdA03Data(reply.data(), record, nullptr);
    if (!std::memchr(record, 0, 237)) __builtin_trap();
    char gbk[72];
    fqx_wtoa1(text, gbk, int(sizeof gbk));
    if (!std::memchr(gbk, 0, sizeof gbk)) __builtin_trap();
    return 0;
}
