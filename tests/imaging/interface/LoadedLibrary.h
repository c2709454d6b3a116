/* A private copy of the built libImvara.so in a folder of its own, loaded
 * with dlopen, as the SANE backend loads it. */
#ifndef VEXO_TEST_LOADED_LIBRARY_H
#define VEXO_TEST_LOADED_LIBRARY_H

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vexo_test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& folder) : path_(folder + "/libImvara.so") {
        std::filesystem::copy_file(IMVARA_SO_PATH, path_);
    }
    ~LoadedLibrary() {
        if (handle_) dlclose(handle_);
    }
    void Load() {
        /* Kept resident: the library's globals outlive a test's handle. */
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_TRUE(handle_) << dlerror();
    }
    template <typename F>
    F Get(const char* name) {
        void* f = dlsym(handle_, name);
        EXPECT_TRUE(f) << name;
        return reinterpret_cast<F>(f);
    }

private:
    std::string path_;
    void* handle_ = nullptr;
};

/* Full path of the system libjpeg.so.62, or "" when it cannot be loaded. */
inline std::string SystemLibJpeg() {
    void* h = dlopen("libjpeg.so.62", RTLD_NOW);
    Dl_info info{};
    if (!h || !dladdr(dlsym(h, "jpeg_std_error"), &info) || !info.dli_fname) return "";
    return std::filesystem::canonical(info.dli_fname).string();
}

}  // namespace vexo_test

#endif
