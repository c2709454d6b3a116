#include "SaneTestBackend.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>

#include "TempDir.h"

namespace vexo_app_test {
namespace {

/* The test backend's settings as Debian's test.conf gives them. */
constexpr const char* kDefaults =
    "mode Gray\ndepth 8\nhand-scanner false\nthree-pass false\nthree-pass-order RGB\n"
    "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
    "test-picture \"Solid black\"\ninvert-endianess false\nread-limit false\nread-limit-size 1\n"
    "read-delay false\nread-delay-duration 1000\nread-status-code \"Default\"\nfuzzy-parameters false\n"
    "ppl-loss 0\nnon-blocking false\nselect-fd false\nenable-test-options false\n"
    "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n";

const vexo_test::TempDir& Folder() {
    static const vexo_test::TempDir folder;
    return folder;
}

}  // namespace

SaneTestBackend::SaneTestBackend(const std::string& backend, const std::vector<std::string>& testConf) {
    const vexo_test::TempDir& folder = Folder();
    // Kept loaded when the loader lets go of it, so that reports on it name it.
    static void* const keep = dlopen(VEXO_SANE_TEST_BACKEND, RTLD_NOW | RTLD_NODELETE);
    (void)keep;
    vexo_test::WriteFile(folder.file("dll.conf"), backend + "\n");
    // The backend stays loaded and keeps the settings of every configuration
    // it read: each one starts from its defaults.
    std::string conf = kDefaults;
    conf += "number_of_devices 1\nresolution 50\ntl_x 0\ntl_y 0\nbr_x 80\nbr_y 100\n";
    for (const std::string& line : testConf) conf += line + "\n";
    vexo_test::WriteFile(folder.file("test.conf"), conf);
    setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1);
    // The loader looks for backends in LD_LIBRARY_PATH before its own folder.
    setenv("LD_LIBRARY_PATH", VEXO_SANE_RELAY_DIR, 1);
    setenv("VEXO_RELAY_BACKEND", VEXO_SANE_TEST_BACKEND, 1);
    setenv("VEXO_RELAY_LOG", folder.file("relay.log").c_str(), 1);
    vexo_test::WriteFile(folder.file("relay.log"), "");
}

std::vector<std::string> SaneTestBackend::Log() const {
    std::vector<std::string> lines;
    std::ifstream in(Folder().file("relay.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string SaneTestBackend::dir() const { return Folder().path(); }

std::vector<std::string> SaneTestBackend::Sets() const {
    std::vector<std::string> sets;
    for (const std::string& line : Log())
        if (line.rfind("set ", 0) == 0) sets.push_back(line.substr(4));
    return sets;
}

}  // namespace vexo_app_test

