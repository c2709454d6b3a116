#include "CardSettings.h"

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
