#include "PageCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vexo_emu {
namespace {

/* The running emulator's size and modification time: a rebuilt emulator may
 * render the same options differently. */
std::string BuildStamp() {
    struct stat st {};
    if (stat("/proc/self/exe", &st) != 0) return "unknown build";
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

PageCache::PageCache(std::string dir, const std::string& design)
    : dir_(std::move(dir)), design_(design + '\n' + BuildStamp()) {}

std::string PageCache::PathOf(const std::string& key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.page", static_cast<unsigned long long>(Fnv1a(key)));
    return dir_ + "/" + name;
}

/* A page file: its key, a zero byte, then the page's bytes; the key is
 * compared whole, so two keys of one file name never mix. */
std::optional<std::vector<uint8_t>> PageCache::Load(const std::string& key, uint64_t size) const {
    std::ifstream in(PathOf(key), std::ios::binary);
    if (!in) return std::nullopt;
    std::string stored;
    if (!std::getline(in, stored, '\0') || stored != key) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)) || in.peek() != EOF)
        return std::nullopt;
    return bytes;
}

bool PageCache::Store(const std::string& key, const std::vector<uint8_t>& bytes) const {
    const std::string path = PathOf(key), aside = path + "." + std::to_string(getpid());
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(key.c_str(), std::streamsize(key.size() + 1));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::remove(aside.c_str());
            return false;
        }
    }
    if (std::rename(aside.c_str(), path.c_str()) != 0) {
        std::remove(aside.c_str());
        return false;
    }
    return true;
}

}  // namespace vexo_emu
