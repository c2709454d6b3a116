#include "FrontTree.h"

#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "PhotoEncoder.h"

namespace cardeon_test {

namespace {

void Copy(const std::string& from, const std::string& to) {
    vexo_test::WriteFile(to, vexo_test::ReadFile(from));
    chmod(to.c_str(), 0755);
}

}  // namespace

Bytes FromHex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back((unsigned char)std::stoul(hex.substr(i, 2), nullptr, 16));
    return b;
}

std::string ToHex(const unsigned char* data, size_t size) { return vexo_test::HexText(data, size); }

std::string Convert(const std::string& text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    char* o = &out[0];
    size_t inLeft = text.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string SerialSection(int n, const std::string& device, const std::string& extra) {
    return "[Device" + std::to_string(n) + "]\nPortType=COM" + device + "\nPortPara=115200\n" + extra;
}

const std::string& Sysroot() {
    static const std::string root = [] {
        char pattern[] = "/tmp/cardeon-test-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        setenv("VEXO_SYSROOT", dir.c_str(), 1);
        return dir;
    }();
    return root;
}

FrontTree::FrontTree() {
    const std::string from = CARD_INSTALL_TREE;
    vexo_test::RunCommand("cp -r '" + from + "/.' '" + dir_.path() + "/'");
}

FrontTree::~FrontTree() {
    if (handle_) dlclose(handle_);
}

std::string FrontTree::lib(const std::string& name) const { return dir_.path() + "/lib/" + name; }

void FrontTree::Write(const std::string& name, const std::string& content) const { vexo_test::WriteFile(lib(name), content); }

void FrontTree::Remove(const std::string& name) const { unlink(lib(name).c_str()); }

void FrontTree::AddApduVariant(const std::string& name) const { Copy(TELVANE_APDU_SO, lib(name)); }

void FrontTree::Load() {
    Sysroot();
    handle_ = dlopen(lib("libCardeon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
}

PtyTerminal::PtyTerminal(vexo_card_emu::TerminalOptions options, const std::string& device) {
    terminal_ = std::make_unique<vexo_card_emu::CardTerminal>(std::move(options));
    link_ = std::make_unique<vexo_card_emu::PtyLink>(*terminal_);
    link_->LinkInto(Sysroot(), device);
}

PtyTerminal::~PtyTerminal() = default;

std::vector<std::string> PtyTerminal::Requests() const {
    const std::vector<std::string> all = terminal_->Requests();
    return std::vector<std::string>(all.begin() + long(std::min(mark_, all.size())), all.end());
}

std::vector<std::string> PtyTerminal::Commands() const {
    std::vector<std::string> commands;
    for (const std::string& r : Requests()) {
        if (r.rfind("516254727A", 0) == 0) commands.push_back(r.substr(20, 4));   // terminal frame
        else if (r.rfind("AAAAAA9669", 0) == 0) commands.push_back(r.substr(14, 4));  // GA 467 frame
    }
    return commands;
}

std::vector<std::string> PtyTerminal::Apdus() const {
    std::vector<std::string> apdus;
    for (const std::string& r : Requests()) {
        if (r.rfind("516254727A", 0) != 0) continue;
        const std::string command = r.substr(20, 4);
        if (command == "1203" || command == "1102") apdus.push_back(r.substr(24, r.size() - 28));
    }
    return apdus;
}

Bytes PortraitMessage() {
    const auto message = welkor_enc::PortraitMessage();
    return Bytes(message.begin(), message.end());
}

Bytes NoisyMessage() {
    const std::string m = vexo_test::ReadFile(std::string(FRONT_TEST_DATA) + "/noisy-photo.wlt");
    return Bytes(m.begin(), m.end());
}

}  // namespace cardeon_test
