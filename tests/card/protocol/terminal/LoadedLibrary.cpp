#include "LoadedLibrary.h"

#include <fstream>

namespace telvane_test {

namespace {

void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(in.good() || in.eof()) << from;
}

}  // namespace

Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back((unsigned char)std::stoul(hex.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

std::string ToHex(const unsigned char* data, size_t size) { return vexo_test::HexText(data, size); }

LoadedLibrary::LoadedLibrary(Variant variant, PortLibrary port, bool withLog, const std::string& settings) {
    Copy(variant == Variant::Framed ? TELVANE_FRAMED_SO : TELVANE_APDU_SO, dir_.file("libTelvane.so"));
    if (port == PortLibrary::Real) Copy(QUENVO_SO, dir_.file("libQuenvo.so"));
    if (port == PortLibrary::Fake) Copy(FAKE_QUENVO_SO, dir_.file("libQuenvo.so"));
    if (withLog) vexo_test::WriteFile(dir_.file("log.txt"), "");
    if (!settings.empty()) vexo_test::WriteFile(dir_.file("CardLibrary.ini"), settings);
    handle_ = dlopen(dir_.file("libTelvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    // The library has loaded the port library already: this finds the same copy.
    if (port == PortLibrary::Fake) fake_ = dlopen(dir_.file("libQuenvo.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
}

LoadedLibrary::~LoadedLibrary() {
    if (fake_) dlclose(fake_);
    if (handle_) dlclose(handle_);
}

void LoadedLibrary::QueueRead(const Bytes& bytes) const {
    Fake<void(const unsigned char*, long)>("FakePortQueueRead")(bytes.data(), (long)bytes.size());
}

std::vector<Bytes> LoadedLibrary::Sent() const {
    std::vector<Bytes> out;
    long n = Fake<long()>("FakePortSendCount")();
    auto sent = Fake<long(long, unsigned char*)>("FakePortSent");
    for (long i = 0; i < n; ++i) {
        Bytes b(8192);
        b.resize((size_t)sent(i, b.data()));
        out.push_back(b);
    }
    return out;
}

}  // namespace telvane_test
