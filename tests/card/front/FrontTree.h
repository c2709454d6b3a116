/* Test harness of the front library: a copy of the card install tree in a
 * temporary folder (changed as a test needs), the front library loaded from
 * it with dlopen as the card tool loads it, and the emulated terminal on
 * pseudo-terminals that the tree's "Cardeon.ini" names. */
#ifndef TESTS_CARDEON_FRONTTREE_H
#define TESTS_CARDEON_FRONTTREE_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CardTerminal.h"
#include "TempDir.h"

namespace cardeon_test {

using Bytes = std::vector<unsigned char>;

Bytes FromHex(const std::string& hex);
std::string ToHex(const unsigned char* data, size_t size);
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }
/* GB18030 or UTF-16LE bytes of a UTF-8 text, and back (through iconv). */
std::string Convert(const std::string& text, const char* from, const char* to);
inline std::string Gb(const std::string& utf8) { return Convert(utf8, "UTF-8", "GB18030"); }
inline std::string Utf16(const std::string& utf8) { return Convert(utf8, "UTF-8", "UTF-16LE"); }
inline std::string FromGb(const std::string& gb) { return Convert(gb, "GB18030", "UTF-8"); }

/* Cardeon.ini sections for the emulated serial ports. */
std::string SerialSection(int n, const std::string& device = "/dev/ttyUSB0", const std::string& extra = "");

class FrontTree {
public:
    FrontTree();
    ~FrontTree();
    FrontTree(const FrontTree&) = delete;
    FrontTree& operator=(const FrontTree&) = delete;

    const std::string& root() const { return dir_.path(); }
    /* root()/lib/name */
    std::string lib(const std::string& name) const;
    void Write(const std::string& name, const std::string& content) const;
    void Remove(const std::string& name) const;
    /* The APDU variant of the protocol library as lib/name. */
    void AddApduVariant(const std::string& name) const;

    /* Loads lib/libCardeon.so (its load hook runs now). */
    void Load();
    template <typename F>
    F* Fn(const char* name) const {
        void* p = handle_ ? dlsym(handle_, name) : nullptr;
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F*>(p);
    }

private:
    vexo_test::TempDir dir_;
    void* handle_ = nullptr;
};

/* The emulated terminal on a pseudo-terminal, linked as device (below a
 * sysroot that VEXO_SYSROOT names for the whole test process). */
class PtyTerminal {
public:
    explicit PtyTerminal(vexo_card_emu::TerminalOptions options = {}, const std::string& device = "/dev/ttyUSB0");
    ~PtyTerminal();
    vexo_card_emu::CardTerminal& terminal() { return *terminal_; }
    /* Requests received since the last Mark: whole frames in hex. */
    std::vector<std::string> Requests() const;
    /* The command codes (4 hex digits) of the frames since the last Mark. */
    std::vector<std::string> Commands() const;
    /* The APDUs sent to cards since the last Mark (framed 0x1203/0x1102 data). */
    std::vector<std::string> Apdus() const;
    void Mark() { mark_ = terminal_->Requests().size(); }
    /* The product holds the pseudo-terminal open (its reader is open). */
    bool ProductHoldsSlave() const { return link_->ProductHoldsSlave(); }

private:
    std::unique_ptr<vexo_card_emu::CardTerminal> terminal_;
    std::unique_ptr<vexo_card_emu::PtyLink> link_;
    size_t mark_ = 0;
};

/* The sysroot of the test process (created on first use). */
const std::string& Sysroot();

/* The synthetic portrait's photo message, and a message whose picture is
 * noise (its JPEG is far larger than a face's). */
Bytes PortraitMessage();
Bytes NoisyMessage();

}  // namespace cardeon_test

#endif
