/* The emulated social-security card's files per version and the key names
 * a security module knows the PSAM key references by. */
#ifndef VEXO_CARD_EMU_SSLAYOUT_H
#define VEXO_CARD_EMU_SSLAYOUT_H

#include <iterator>
#include <string>
#include <vector>

#include "CardData.h"

namespace vexo_card_emu {

struct FileLayout {
    enum class Kind { Records, Binary, Cyclic };
    const char* name;
    uint8_t df, ef;
    Kind kind;
    int size;     // Binary: bytes; Cyclic: bytes of a record
    int records;  // Cyclic: records kept
    int readMode;  // 0 free, 1 PIN, 2 key, 3 PIN or key, 4 PIN and key
    struct Key {
        uint8_t id, usage, index;
    } readKey;
    int writeMode;  // 255 never, 2 key
    Key writeKey;
};
using Kind = FileLayout::Kind;

struct KeyName {
    const char* name;
    uint8_t usage, index;
};

/* '1', '2' or '3' (another character: version 2). */
std::vector<FileLayout> SsFiles(char version);
std::vector<KeyName> SsKeyNames();

}  // namespace vexo_card_emu

#endif
