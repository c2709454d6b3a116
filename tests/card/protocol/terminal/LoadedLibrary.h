/* Test harness: a copy of one libTelvane variant in a temporary folder, with
 * the real port library, the scripted fake or none beside it, loaded with
 * dlopen so that its load hook runs as in the product. */
#ifndef TESTS_TELVANE_LOADEDLIBRARY_H
#define TESTS_TELVANE_LOADEDLIBRARY_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"

namespace telvane_test {

enum class Variant { Framed, Apdu };
enum class PortLibrary { Real, Fake, None };

typedef std::vector<unsigned char> Bytes;

Bytes FromHex(const std::string& hex);
std::string ToHex(const unsigned char* data, size_t size);
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

class LoadedLibrary {
public:
    /* withLog: create log.txt before loading, which switches the log on. */
    LoadedLibrary(Variant variant, PortLibrary port, bool withLog = false,
                  const std::string& settings = std::string());
    ~LoadedLibrary();

    template <typename F>
    F* Fn(const char* name) const {
        void* p = dlsym(handle_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F*>(p);
    }
    bool Has(const char* name) const { return dlsym(handle_, name) != nullptr; }
    /* A function of the fake port library. */
    template <typename F>
    F* Fake(const char* name) const {
        void* p = fake_ ? dlsym(fake_, name) : nullptr;
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F*>(p);
    }
    const std::string& dir() const { return dir_.path(); }
    std::string Log() const { return vexo_test::ReadFile(dir_.file("log.txt")); }

    // The fake's script.
    void QueueRead(const Bytes& bytes) const;
    std::vector<Bytes> Sent() const;

private:
    vexo_test::TempDir dir_;
    void* handle_ = nullptr;
    void* fake_ = nullptr;
};

}  // namespace telvane_test

#endif
