/* The recognition database loader over random files: the bytes are written
 * to a file and loaded into the 15 slots; a loaded database then classifies
 * one box in every mode, so that any network the loader accepts also runs
 * within its buffers. */
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mrd/MRDNetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/mrd_database_fuzz." + std::to_string(getpid());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    static imva::MRDNetwork slots[imva::kMRDSlots];
    if (imva::MRDLoadAllNetworks(path.c_str(), slots) == 0) {
        imva::MRDNetwork* table[imva::kMRDSlots];
        for (int k = 0; k < imva::kMRDSlots; ++k) table[k] = &slots[k];
        std::vector<uint8_t> image(24 * 24, uint8_t(size));
        uint32_t cls, classes[5], counts[5], distinct;
        double conf, shares[5];
        for (uint8_t mode : {1, 3, 4, 5})
            imva::MRDClassifyCharacter(image.data(), 24, 24, 2, 2, 20, 21, &cls, &conf, classes, shares, counts,
                                       &distinct, &slots[3 + 5 * (size % 3)], table, mode);
        for (auto& s : slots) imva::MRDFreeNetwork(&s);
    }
    return 0;
}
