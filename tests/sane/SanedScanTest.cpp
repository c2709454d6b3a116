/* The scanner shared through Debian's saned and SANE's net backend, all on
 * a loopback address of the test's own (the net backend always connects to
 * port 6566): Ctrl-C of a scanimage whose page the backend's sane_start is
 * still reading is passed on by neither (the net backend's cancel waits on
 * the connection saned does not read during sane_start), so scanimage is
 * ended with SIGKILL (Ctrl-\ in a terminal) and the saned process that
 * served it with SIGTERM, as the README says; the next scanimage through
 * saned then scans every sheet left in the feeder. */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 150;
constexpr int kSheets = 5;

/* A loopback address outside 127.0.0.0/16 whose port 6566 is free. */
std::string FreeLoopbackAddress() {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 50; ++attempt) {
        const unsigned a = 1 + random() % 254, b = random() % 256, c = 1 + random() % 254;
        char text[32];
        snprintf(text, sizeof text, "127.%u.%u.%u", a, b, c);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(6566);
        inet_pton(AF_INET, text, &sin.sin_addr);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
        close(fd);
        if (free) return text;
    }
    return "";
}

double Number(const std::string& path) { return FileExists(path) ? std::atof(ReadFile(path).c_str()) : -1; }

struct Case {
    const char* name;
    Link link;
    const char* slow;  /* the emulator's argument that makes a page take seconds */
};

class SanedCtrlC : public ::testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

TEST_P(SanedCtrlC, TheDocumentedEndFreesTheScannerForTheNextClient) {
    const Case c = GetParam();
    const std::string address = FreeLoopbackAddress();
    ASSERT_FALSE(address.empty()) << "no loopback address with port 6566 free";
    EmulatedScanner scanner(c.link);
    const std::string args = "--source 'ADF Front' --mode Gray --resolution " + std::to_string(kDpi) +
                             " --autocropdeskew=no -x 100 -y 120";
    /* Each wait gives up after 60 s; "now" is the time in seconds. */
    const std::string lines =
        "A=" + address + "\n"
        "now() { date +%s.%N; }\n"
        "until_() { i=0; until eval \"$1\"; do i=$((i + 1)); [ $i -gt 6000 ] && return 1; sleep 0.01; done; }\n"
        "mkdir -p server client\n"
        "cp \"$SANE_CONFIG_DIR\"/dll.conf server/ && echo $A >server/saned.conf\n"
        "echo net >client/dll.conf && echo $A >client/net.conf\n"
        "SANE_CONFIG_DIR=$PWD/server $RT saned -l -e -d 3 -b $A 2>saned.err &\n"
        "saned=$!\n"
        "until_ 'grep -q \"waiting for control connection\" saned.err' || echo no saned >>steps\n"
        "dev=\"net:$A:$1\"\n"
        "SANE_CONFIG_DIR=$PWD/client scanimage -d \"$dev\" " + args + " --batch=first%d.pnm 2>first.err &\n"
        "pid=$!\n"
        "until_ 'grep -q \"Scanning page 1\" first.err'\n"
        "now >t0\n"
        "kill -INT $pid\n"
        "sleep 2\n"
        /* scanimage still waiting for the cancel: ended at once */
        "kill -0 $pid 2>/dev/null && kill -KILL $pid && echo scanimage killed >>steps\n"
        "wait $pid\n"
        "now >t1\n"
        "child=$(ps -o pid= --ppid $saned)\n"
        "if [ -n \"$child\" ]; then\n"
        "  kill $child\n"
        "  until_ '! kill -0 $child 2>/dev/null' && echo saned child ended >>steps || kill -KILL $child\n"
        "fi\n"
        "now >t2\n"
        "n=0\n"
        "while :; do\n"
        "  SANE_CONFIG_DIR=$PWD/client timeout 300 scanimage -d \"$dev\" " + args + " --batch=page%d.pnm 2>second.err\n"
        "  s=$?; grep -q 'Device busy' second.err || break; n=$((n + 1)); [ $n -gt 60 ] && break; sleep 1\n"
        "done\n"
        "echo $s >second.status; echo $n >busy\n"
        "now >t3\n"
        "kill $saned; wait $saned\n";
    const std::string root = scanner.env.Root(), stats = root + "/stats";
    scanner.Shell(std::string(c.slow) + " --feeder " + std::to_string(kSheets) + " --stats '" + stats + "'", lines);
    std::string steps = FileExists(root + "/steps") ? ReadFile(root + "/steps") : "";
    std::replace(steps.begin(), steps.end(), '\n', ' ');
    EXPECT_EQ(steps.find("no saned"), std::string::npos) << ReadFile(root + "/saned.err");
    /* The saned process of the cancelled client, if it was still there,
     * ended on SIGTERM. */
    if (steps.find("scanimage killed") != std::string::npos)
        EXPECT_NE(steps.find("saned child ended"), std::string::npos) << steps;
    const std::string err = ReadFile(root + "/second.err");
    ASSERT_EQ(ReadFile(root + "/second.status"), "0\n") << err;
    ExpectTheNextBatchScansTheRest(root, "first", "page", err, kSheets, kDpi, stats);
    const double t0 = Number(root + "/t0"), t1 = Number(root + "/t1"), t2 = Number(root + "/t2");
    printf("%s: %s; scanimage ended %.2f s after Ctrl-C, its saned %.2f s later; the next client was told \"Device "
           "busy\" %d times, its batch ended %.2f s later\n",
           c.name, steps.c_str(), t1 - t0, t2 - t1, int(Number(root + "/busy")), Number(root + "/t3") - t2);
}

INSTANTIATE_TEST_SUITE_P(Links, SanedCtrlC,
                         ::testing::Values(Case{"Usb", Link::Usb, "--read-delay 500"},
                                           Case{"Network", Link::Network, "--net-rate 40000"}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
