/* The backend binds its libraries by name: every name of its binding tables
 * is exported by the library built for it, so that no bound pointer stays
 * null for want of an export (the pointer types come from the libraries'
 * headers; BindingProbe.cpp holds them to those). */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Binding.h"

namespace {

#define OVRSANE_NAME(name) #name,
const char* const kOvrNames[] = {OVR_FUNCTIONS(OVRSANE_NAME)};
const char* const kLldNames[] = {LLD_FUNCTIONS(OVRSANE_NAME)};
const char* const kImvaNames[] = {IMVA_FUNCTIONS(OVRSANE_NAME)};
const char* const kCmsNames[] = {CMS_FUNCTIONS(OVRSANE_NAME)};
#undef OVRSANE_NAME
static_assert(std::size(kOvrNames) == 24, "the driver interface binds 24 names");
static_assert(std::size(kLldNames) == 38, "the legacy interface binds 38 names");
static_assert(std::size(kImvaNames) == 32, "the image library binds 32 names");
static_assert(std::size(kCmsNames) == 4, "the colour-matching library binds 4 names");

/* The names of the table that the library does not export. */
template <size_t N>
std::string Missing(const char* path, const char* const (&names)[N]) {
    /* Left loaded: unloading a library that brings the OpenMP runtime would
     * unload that too, and the leak check would report its start-up memory. */
    void* library = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (!library) return std::string("not loaded: ") + dlerror();
    std::string missing;
    for (const char* name : names)
        if (!dlsym(library, name)) missing += std::string(" ") + name;
    return missing;
}

TEST(Binding, EveryBoundNameIsExportedByItsLibrary) {
    EXPECT_EQ(Missing(OVRDRV_SO_PATH, kOvrNames), "");
    EXPECT_EQ(Missing(OVRDRV_EARLIER_SO_PATH, kOvrNames), "");
    EXPECT_EQ(Missing(OVRLLD_SO_PATH, kLldNames), "");
    EXPECT_EQ(Missing(IMVARA_SO_PATH, kImvaNames), "");
    EXPECT_EQ(Missing(OVRCMS_SO_PATH, kCmsNames), "");
}

}  // namespace
