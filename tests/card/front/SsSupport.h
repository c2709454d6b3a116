/* Social-security card test helpers: the front library loaded from a copy of
 * the install tree, the emulated terminal holding the social-security card
 * and the PSAM on one pseudo-terminal and the emulated PIN pad on another,
 * the HSM layer given the emulator's master keys, and the exports. */
#ifndef TESTS_CARDEON_SSSUPPORT_H
#define TESTS_CARDEON_SSSUPPORT_H

#include <string>
#include <vector>

#include "FrontTree.h"
#include "SsKeys.h"

namespace cardeon_test {

typedef long BasFn(int, char*);
typedef long StepKeyFn(const char*, char*);
typedef long ReadFn(int, int, const char*, const char*, char*);
typedef long CardFn(int, const char*, char*);
typedef long FileStepFn(int, const char*, const char*, char*);
typedef long WriteFn(int, const char*, const char*, const char*, char*);
typedef long WriteStepFn(const char*, const char*, char*);
typedef long PayFn(int, const char*, const char*, char*);
typedef long SsseReadFn(int, char*, char*);
typedef long GetInfoFn(const char*, char*);

constexpr size_t kOut = 16384;

struct SsReader {
    FrontTree tree;
    std::unique_ptr<PtyTerminal> terminal, pinPad;
    /* keyed: what the holder types at the PIN pad's prompts in turn (the
     * last one again at later prompts); none: the PIN pad times out at once.
     * open: the test opens the reader as the caller of the Ssse functions. */
    explicit SsReader(const vexo_card_emu::SsSetup& ss, std::vector<std::string> keyed = {"123456"}, bool open = false);
    vexo_card_emu::CardTerminal& emu() { return terminal->terminal(); }
    template <typename F>
    F* Fn(const char* name) const {
        return tree.Fn<F>(name);
    }
    /* The card's and the PSAM's APDUs since the last Mark, as "card:HEX" or "psam:HEX". */
    std::vector<std::string> Apdus() const;
    /* Just the commands of one device, hex. */
    std::vector<std::string> Commands(const std::string& device) const;
    void Mark();
    /* The cards are off and the reader is closed. */
    bool Released() const;
    std::string Log() const;
    /* The HSM layer's answer to a request ("" when it refuses). */
    std::string Hsm(const std::string& request) const;
    /* The card's historical bytes as the HSM requests carry them (hex). */
    static std::string History();

private:
    size_t mark_ = 0;
};

/* The identification code (32 hex) and card number of a setup as
 * pCardInfo: "code|number|". */
std::string CardInfoOf(const vexo_card_emu::SsSetup& ss);
/* A text as its GB18030 bytes in a std::string from UTF-8. */
inline std::string G(const std::string& utf8) { return Gb(utf8); }
/* The output buffer's text. */
std::string Text(const std::vector<char>& out);

}  // namespace cardeon_test

#endif
