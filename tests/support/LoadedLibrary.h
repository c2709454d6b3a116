/* A shared library opened for one test (RTLD_LOCAL), its functions found by
 * name; a library or function that is missing fails the test. */
#ifndef VEXO_TEST_LOADEDLIBRARY_H
#define VEXO_TEST_LOADEDLIBRARY_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace vexo_test {

struct LoadedLibrary {
    void* handle;
    explicit LoadedLibrary(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(handle, nullptr) << dlerror();
    }
    ~LoadedLibrary() {
        if (handle) dlclose(handle);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    template <typename F>
    F* Fn(const char* name) const {
        void* p = handle ? dlsym(handle, name) : nullptr;
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F*>(p);
    }
};

}  // namespace vexo_test

#endif
