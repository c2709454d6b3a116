/* Test harness: the card-terminal emulator on a pseudo-terminal, reached by
 * a loaded libTelvane through the real port library, as the product runs. */
#ifndef TESTS_TELVANE_EMULATEDTERMINAL_H
#define TESTS_TELVANE_EMULATEDTERMINAL_H

#include <memory>
#include <string>
#include <vector>

#include "CardTerminal.h"
#include "LoadedLibrary.h"

namespace telvane_test {

class EmulatedTerminal {
public:
    EmulatedTerminal(Variant variant, vexo_card_emu::TerminalOptions options, bool withLog = false,
                     const std::string& settings = std::string());
    ~EmulatedTerminal();

    LoadedLibrary& lib() { return *lib_; }
    vexo_card_emu::CardTerminal& terminal() { return *terminal_; }
    vexo_card_emu::PtyLink& link() { return *link_; }
    /* OpenDevice on the emulated serial port. */
    long Open();
    /* The command codes (4 hex digits) of the requests received, in order. */
    std::vector<std::string> Commands() const;
    /* Forgets the requests received so far. */
    void Mark() { mark_ = terminal_->Requests().size(); }

private:
    vexo_test::TempDir sysroot_;
    std::unique_ptr<vexo_card_emu::CardTerminal> terminal_;
    std::unique_ptr<vexo_card_emu::PtyLink> link_;
    std::unique_ptr<LoadedLibrary> lib_;
    size_t mark_ = 0;
};

/* Reads the ID card's base message and its base message with fingerprint
 * through the two named functions and checks them against the emulated
 * card; returns the text length of the second read. */
unsigned long ExpectIdCardMessages(LoadedLibrary& lib, const char* baseFn, const char* withFpFn);

vexo_card_emu::TerminalOptions Options(vexo_card_emu::Protocol protocol,
                                        const std::vector<std::string>& faults = {});

}  // namespace telvane_test

#endif
