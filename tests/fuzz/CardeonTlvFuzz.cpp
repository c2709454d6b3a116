/* Card answers as the bank-card module reads them: split, searched depth
 * first for every tag the module looks for, walked through templates, and
 * stored by the tag store's rules, in both modes. */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TagStore.h"
#include "Tlv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::vector<unsigned char> answer(data, data + size);
    const int length = int(size);
    for (int mode : {0, 1}) {
        _TlvData* list = nullptr;
        const int n = unpack_tlv_data(&list, answer.data(), length, mode);
        if (n > 0 && !list) std::abort();
        std::free(list);
        count_tlv_substring(answer.data(), length, mode);
        for (const char* tag : {"\x4F", "\x80", "\x88", "\x91", "\x9F\x38", "\x9F\x4D", "\x8C", "\x86"}) {
            std::vector<unsigned char> out(size + 1);
            int found = -1;
            Krwl_R7q_GetTagValue(answer.data(), length, tag, out.data(), &found, mode);
            if (found > length) std::abort();
        }
        Krwl_R7q_ParseTagValue(answer.data(), length, mode);
    }
    std::vector<unsigned char> out(size + 1);
    parse_tlv_data_tmplt(out.data(), "\x4F", "\x6F\xA5\xBF", answer.data(), length);
    int dolLength = 0;
    std::vector<unsigned char> dolData(kDolOutputSize);
    const unsigned char un[4] = {1, 2, 3, 4};
    Krwl_GetApduDataFromCDOL(answer.data(), length, un, dolData.data(), &dolLength);
    if (dolLength > kDolDataMax) std::abort();
    return 0;
}
