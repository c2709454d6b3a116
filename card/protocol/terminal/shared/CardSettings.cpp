#include "CardSettings.h"

#include <dlfcn.h>

#include <fstream>

const char kCardSettingsFileName[] = "CardLibrary.ini";

namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

std::string ReadCardSetting(const std::string& settingsPath, const std::string& key, const std::string& fallback) {
    std::ifstream in(settingsPath);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos && Trim(line.substr(0, eq)) == key) return Trim(line.substr(eq + 1));
    }
    return fallback;
}

std::string LibraryFolder(const void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return std::string();
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}
