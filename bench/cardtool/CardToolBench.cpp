/* The card tool's own time for an SS1 read: the whole process (start-up,
 * the Qt core, loading the front, protocol and port libraries, the reader
 * search, the handshake, the exchanges, the photo decode, JPEG and Base64)
 * against the emulated terminal on a pseudo-terminal; and for an SS2 read of
 * a social-security card (version 2, its two files read in one go), beside
 * the same read by a program that has the front library loaded already
 * (BM_FrontLibrarySs2: open, SsseReadCard, close).
 *
 * A pseudo-terminal carries bytes at memory speed, so the measured time is
 * the time beyond the wire; the counter wire_ms gives what the same bytes
 * take on a 115200-baud line (10 bits a byte). BM_DirectLibraryRead is the
 * floor a program that reads the card through the protocol library alone
 * reaches (card_report, which also decodes the photo). */
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CardTerminal.h"
#include "PhotoEncoder.h"

namespace emu = vexo_card_emu;

extern char** environ;

namespace {

constexpr double kByteMs = 10.0 * 1000.0 / 115200.0;

std::string Temp() {
    char dir[] = "/tmp/cardtool-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return dir;
}

emu::Bytes Portrait() {
    const auto m = welkor_enc::PortraitMessage();
    return emu::Bytes(m.begin(), m.end());
}

/* The terminal with a portrait on its ID card, linked where the tree's
 * settings file names it. */
struct Bench {
    std::string root = Temp();
    emu::TerminalOptions options;
    std::unique_ptr<emu::CardTerminal> terminal;
    std::unique_ptr<emu::PtyLink> link;
    explicit Bench(bool socialSecurity = false) {
        options.cards.photo = Portrait();
        if (socialSecurity) options.cards.ss.place = emu::SsPlace::Contact;
        terminal = std::make_unique<emu::CardTerminal>(options);
        link = std::make_unique<emu::PtyLink>(*terminal);
        link->LinkInto(root);
        setenv("VEXO_SYSROOT", root.c_str(), 1);
        if (std::system(("cp -r '" CARD_INSTALL_TREE "' '" + root + "/tree'").c_str()) != 0) std::abort();
    }
    ~Bench() {
        link.reset();
        if (std::system(("rm -rf '" + root + "'").c_str()) != 0) std::abort();
    }
    /* Runs argv with its output thrown away; its exit status. */
    int Run(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::abort();
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /* The bytes of the requests since `from` and of the replies they get,
     * replayed into a terminal of the same settings. */
    size_t WireBytes(size_t from) const {
        emu::CardTerminal replay(options);
        const std::vector<std::string> requests = terminal->Requests();
        size_t n = 0;
        auto later = emu::Clock::now() + std::chrono::hours(1);
        for (size_t i = from; i < requests.size(); ++i) {
            emu::Bytes frame;
            for (size_t k = 0; k + 1 < requests[i].size(); k += 2)
                frame.push_back(uint8_t(std::stoul(requests[i].substr(k, 2), nullptr, 16)));
            n += frame.size();
            replay.Receive(frame.data(), frame.size());
            for (const emu::Output& o : replay.Due(later)) n += o.bytes.size();
        }
        return n;
    }
};

void Measure(benchmark::State& state, Bench& bench, const std::vector<std::string>& argv, int expected) {
    size_t wire = 0;
    for (auto _ : state) {
        const size_t from = bench.terminal->Requests().size();
        if (bench.Run(argv) != expected) {
            state.SkipWithError("the read failed");
            return;
        }
        wire = bench.WireBytes(from);
    }
    state.counters["wire_ms"] = wire * kByteMs;
}

void BM_CardToolSs1(benchmark::State& state) {
    Bench bench;
    Measure(state, bench, {bench.root + "/tree/VexoReadSSCard", "SS1"}, 1);
}

void BM_DirectLibraryRead(benchmark::State& state) {
    Bench bench;
    Measure(state, bench, {CARD_REPORT, bench.root}, 0);
}

void BM_CardToolSs2(benchmark::State& state) {
    Bench bench(true);
    Measure(state, bench, {bench.root + "/tree/VexoReadSSCard", "SS2"}, 1);
}

void BM_FrontLibrarySs2(benchmark::State& state) {
    Bench bench(true);
    void* front = dlopen((bench.root + "/tree/lib/libCardeon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!front) return state.SkipWithError("the front library does not load");
    auto open = reinterpret_cast<long (*)(const char*, const char*, const char*)>(dlsym(front, "OpenDevice"));
    auto close = reinterpret_cast<long (*)(long)>(dlsym(front, "CloseDevice"));
    auto read = reinterpret_cast<long (*)(int, char*, char*)>(dlsym(front, "SsseReadCard"));
    std::vector<char> info(10240), error(1024);
    size_t wire = 0;
    for (auto _ : state) {
        const size_t from = bench.terminal->Requests().size();
        const long handle = open("AUTO", "", "");
        if (handle <= 0 || read(3, info.data(), error.data()) != 0) {
            state.SkipWithError("the read failed");
            break;
        }
        close(handle);
        wire = bench.WireBytes(from);
    }
    state.counters["wire_ms"] = wire * kByteMs;
    dlclose(front);
}

}  // namespace

BENCHMARK(BM_CardToolSs1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DirectLibraryRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CardToolSs2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrontLibrarySs2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
