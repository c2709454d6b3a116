/* Helpers of the ID-card reader library's tests: GBK text of UTF-8, the
 * expected text records of the emulated cards, and a reader on a pty. */
#ifndef VEXO_IDREADER_TEST_SUPPORT_H
#define VEXO_IDREADER_TEST_SUPPORT_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "IdReader.h"
#include "ReaderPty.h"

namespace idreader_test {

/* The text in GBK (glibc's GB18030, which agrees with GBK on these). */
std::string Gbk(const std::string& utf8);

/* The text record ReadCard builds for a holder of the emulated cards. */
std::string TextRecord(const vexo_card_emu::IdHolder& holder);
/* The record ID_GetInfo builds. */
std::string InfoRecord(const vexo_card_emu::IdHolder& holder);

/* An emulated reader on a pseudo-terminal. */
struct PtyReader {
    explicit PtyReader(vexo_idreader_emu::ReaderOptions options = {})
        : reader(std::move(options)), pty(reader) {}
    vexo_idreader_emu::IdReader reader;
    vexo_idreader_emu::ReaderPty pty;
    const char* path() const { return pty.slavePath().c_str(); }
};

/* Milliseconds a call takes. */
template <typename F>
long TimeMs(F&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

/* Bytes of hex text ("AAAAAA9669..."). */
std::vector<unsigned char> FromHex(const std::string& hex);

}  // namespace idreader_test

#endif
