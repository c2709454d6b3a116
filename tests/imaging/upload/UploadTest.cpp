#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/ImvaDebug.h"
#include "core/ImvaSettings.h"
#include "LoopbackServer.h"
#include "upload/QuorvelManager.h"
#include "TempDir.h"

namespace {

using vexo_test::LoopbackServer;
using Mode = LoopbackServer::Mode;
using Clock = std::chrono::steady_clock;

const char kUserAgent[] =
    "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10.12; rv:53.0) Gecko/20100101 Firefox/53.0\r\n";

std::string ExpectedRequest(const std::string& logType, const std::string& file, const std::string& hostPort,
                            const std::string& token, const std::string& body) {
    std::string r = "POST /debug/uploadlog?logtype=" + logType + "&filename=" + file + " HTTP/1.1\r\n";
    r += "Host: " + hostPort + "\r\n";
    if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
    r += kUserAgent;
    r += "Content-Type: text/plain\r\n";
    r += "Content-length: " + std::to_string(body.size()) + "\r\n\r\n";
    return r + body;
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

/* Every test gets its own settings folder and debug log folder. */
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        imva::SetIniFolder(dir_.path().c_str());
        imva::DebugVarInitilize(3, dir_.path().c_str());
    }
    void TearDown() override {
        imva::DebugVarInitilize(0, "");
        imva::SetIniFolder("");
    }
    /* Writes Imvara.ini with the given key lines in section Imvara. */
    void WriteSettings(const std::string& lines) {
        vexo_test::WriteFile(dir_.file("Imvara.ini"), "[Imvara]\n" + lines);
    }
    std::string WriteTokenFile(const std::string& content, mode_t mode) {
        const std::string path = dir_.file("token");
        vexo_test::WriteFile(path, content);
        chmod(path.c_str(), mode);
        return path;
    }
    std::string Log() const { return vexo_test::ReadFile(dir_.file("DebugLog.Log")); }
    static void Upload(const std::string& body, uint16_t port, const char* ip = "127.0.0.1",
                       const char* logType = "a b/c", const char* file = "scan_01-A.tif") {
        imva::Quorvel_UploadData(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()),
                                 logType, file, ip, port);
    }

    vexo_test::TempDir dir_;
};

TEST(QuorvelParseIPv4, AcceptsOnlyFourDottedPartsUpTo255) {
    struct Case {
        const char* text;
        bool ok;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {"192.168.1.20", true, {192, 168, 1, 20}},
        {"1.2.3.", true, {1, 2, 3, 0}},
        {"...", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"01.002.003.00004", true, {1, 2, 3, 4}},  // 16 characters
        {"001.002.003.00004", false, {}},          // 17 characters
        {"192.168.1", false, {}},
        {"1.2.3.4.5", false, {}},
        {"256.1.1.1", false, {}},
        {"1.2.3.4a", false, {}},
        {" 1.2.3.4", false, {}},
        {"", false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        uint8_t bytes[4] = {9, 9, 9, 9};
        ASSERT_EQ(imva::QuorvelParseIPv4(c.text, bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(0, memcmp(bytes, c.bytes, 4));
        }
    }
}

TEST(QuorvelCleanText, KeepsOnlyNameCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"a b/c", "abc"},
        {"Az09-._", "Az09-._"},
        {"x\r\nHost: evil&y=1?", "xHostevily1"},
        {"\xc3\xa4\t;", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[64];
        EXPECT_EQ(imva::QuorvelCleanText(c.first, out), strlen(c.second)) << c.first;
        EXPECT_STREQ(out, c.second);
    }
}

TEST_F(UploadTest, SendsExactRequest) {
    struct Case {
        const char* name;
        const char* tokenContent;  // null: no token file configured
        mode_t tokenMode;
        bool viaSettings;          // server from UploadAddress/UploadPort instead of szIP
        std::string body;
        const char* sentToken;     // "" when no Authorization line is expected
    };
    const std::string token(64, 'f');
    const Case cases[] = {
        {"no token", nullptr, 0, false, "hello body", ""},
        {"owner-only token", "0123abcd\n", 0600, false, "x", "0123abcd"},
        {"64-character token", token.c_str(), 0600, false, "x", token.c_str()},
        {"group-readable token", "0123abcd\n", 0644, false, "x", ""},
        {"token with a line break", "tok\nInjected: 1\n", 0600, false, "x", ""},
        {"token with blanks and a line end after it", "0123abcd \t\r\n", 0600, false, "x", "0123abcd"},
        {"token after a tab", "\t0123abcd\n", 0600, false, "x", ""},
        {"empty body", nullptr, 0, false, "", ""},
        {"configured address", nullptr, 0, true, "via settings", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(Mode::Answer);
        std::string ini;
        if (c.tokenContent) ini += "UploadTokenFile=" + WriteTokenFile(c.tokenContent, c.tokenMode) + "\n";
        if (c.viaSettings) ini += "UploadAddress=127.0.0.1\nUploadPort=" + std::to_string(server.port()) + "\n";
        WriteSettings(ini);

        Upload(c.body, server.port(), c.viaSettings ? nullptr : "127.0.0.1");
        server.Finish();

        const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
        EXPECT_EQ(server.request(), ExpectedRequest("abc", "scan_01-A.tif", hostPort, c.sentToken, c.body));
    }
    const std::string log = Log();
    EXPECT_EQ(log.find("0123abcd"), std::string::npos) << "a token must never be logged";
    EXPECT_EQ(log.find(token), std::string::npos) << "a token must never be logged";
    EXPECT_EQ(CountOf(log, "no token sent"), 3u);
}

/* The longest address text the parser takes (16 characters) is the server
 * with all four of its bytes, also when a longer text was read before it (a
 * host name over 31 characters, ignored). */
TEST_F(UploadTest, TheLongestAddressTextIsTheServer) {
    LoopbackServer server(Mode::Answer);
    const std::string address = "127.000.000.0001";
    WriteSettings("UploadHost=" + std::string(40, 'a') + "\nUploadAddress=" + address +
                  "\nUploadPort=" + std::to_string(server.port()) + "\nUploadTimeoutMs=300\n");
    Upload("x", 0, nullptr);
    server.Finish();
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.request(),
              ExpectedRequest("abc", "scan_01-A.tif", address + ":" + std::to_string(server.port()), "", "x"));
}

/* UploadTimeoutMs must be positive: 0 and below keep the default of 5 s (and
 * the answer arrives), 1 and above are taken as they are. */
TEST_F(UploadTest, TimeOutSettingsBelowOneKeepTheDefault) {
    const struct {
        int value;
        bool kept;
    } cases[] = {{-1, true}, {0, true}, {1, false}, {300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteSettings("UploadTimeoutMs=" + std::to_string(c.value) + "\n");
        const std::string warning =
            "UploadTimeoutMs " + std::to_string(c.value) + " is not positive, using 5000\n";
        const size_t before = Log().size();
        LoopbackServer server(Mode::Answer);
        Upload("body", server.port());
        server.Finish();
        const std::string log = Log().substr(before);
        EXPECT_EQ(log.find(warning) != std::string::npos, c.kept);
        if (c.kept) EXPECT_NE(log.find("bytes received: "), std::string::npos);
    }
}

TEST_F(UploadTest, LargeBodyArrivesComplete) {
    std::string body(6 * 1024 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
    LoopbackServer server(Mode::Answer);
    Upload(body, server.port());
    server.Finish();
    const std::string& got = server.request();
    ASSERT_GE(got.size(), body.size());
    EXPECT_TRUE(got.compare(got.size() - body.size(), body.size(), body) == 0);
    EXPECT_NE(got.find("Content-length: " + std::to_string(body.size()) + "\r\n\r\n"), std::string::npos);
    EXPECT_NE(Log().find("bytes sent: " + std::to_string(got.size()) + "\n"), std::string::npos);
}

TEST_F(UploadTest, RefusedArgumentsSendNothing) {
    const uint8_t body[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        const uint8_t* pBody;
        int32_t len;
        const char* log;
        const char* file;
    };
    const Case cases[] = {
        {"null body", nullptr, 4, "t", "f"},
        {"negative length", body, -1, "t", "f"},
        {"null log type", body, 4, nullptr, "f"},
        {"null file name", body, 4, "t", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(Mode::Answer);
        imva::Quorvel_UploadData(c.pBody, c.len, c.log, c.file, "127.0.0.1", server.port());
        server.Finish();
        EXPECT_EQ(server.connections(), 0);
    }
    EXPECT_EQ(CountOf(Log(), "input check failed\n"), 4u);
}

TEST_F(UploadTest, NoAddressAndNoSettingsSendsNothing) {
    for (const char* ip : {static_cast<const char*>(nullptr), "", "not-an-address"}) {
        SCOPED_TRACE(ip ? ip : "(null)");
        LoopbackServer server(Mode::Answer);
        Upload("body", server.port(), ip);
        server.Finish();
        EXPECT_EQ(server.connections(), 0);
    }
    EXPECT_EQ(CountOf(Log(), "upload skipped"), 3u);
    EXPECT_EQ(Log().find("connect"), std::string::npos);
}

TEST_F(UploadTest, ResponseIsLoggedWithoutControlCharacters) {
    const std::string answer = "HTTP/1.1 200 OK\r\n[QuorvelManager:1] forged\r\n\r\nok";
    LoopbackServer server(Mode::Answer, answer);
    Upload("body", server.port());
    server.Finish();
    const std::string log = Log();
    EXPECT_NE(log.find("bytes received: " + std::to_string(answer.size()) + "\n"), std::string::npos);
    EXPECT_NE(log.find("response: HTTP/1.1 200 OK..[QuorvelManager:1] forged....ok\n\n"), std::string::npos);
    EXPECT_EQ(log.find("\n[QuorvelManager:1] forged"), std::string::npos);
    EXPECT_NE(log.find("Quorvel_UploadData Out\n"), std::string::npos);
}

TEST_F(UploadTest, ServerClosingWithoutAnswerGivesOneRecvFailure) {
    LoopbackServer server(Mode::CloseAfterRead);
    Upload("body", server.port());
    server.Finish();
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "recv failed"), 1u);
    EXPECT_NE(log.find("recv failed: 0 (0)\n"), std::string::npos);
}

TEST_F(UploadTest, StalledServerIsAbandonedWithinTimeout) {
    struct Case {
        const char* name;
        Mode mode;
        size_t bodySize;
        std::string failure;
    };
    /* The log names the system's errno: ETIMEDOUT is 110 on most Linux
     * targets, 145 on MIPS. */
    const std::string timedOut = std::to_string(ETIMEDOUT);
    const Case cases[] = {
        {"never answers", Mode::Silent, 16, "recv failed: " + timedOut + " (0)\n"},
        {"never reads", Mode::NoRead, 64u * 1024 * 1024, "send failed: " + timedOut + "\n"},
        {"never connects", Mode::QueueFull, 16, "connect failed: " + timedOut + "\n"},
    };
    WriteSettings("UploadTimeoutMs=300\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.mode);
        const size_t before = Log().size();
        const auto start = Clock::now();
        Upload(std::string(c.bodySize, 'b'), server.port());
        const long ms = ElapsedMs(start);
        server.Finish();
        // It waited out its time-out, and gave up long before the server's
        // 15 s lifetime would have ended the exchange for it.
        EXPECT_GE(ms, 300);
        EXPECT_LT(ms, 15000);
        EXPECT_NE(Log().substr(before).find(c.failure), std::string::npos);
    }
}

TEST_F(UploadTest, RefusedPortReturnsPromptly) {
    // A bound socket that does not listen holds the port, so every connect is refused.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len), 0);

    const auto start = Clock::now();
    Upload("body", ntohs(sa.sin_port));
    EXPECT_LT(ElapsedMs(start), 1000);
    close(holder);
    EXPECT_NE(Log().find("connect failed: 111\n"), std::string::npos);
}

TEST_F(UploadTest, PeerHangingUpDuringSendRaisesNoSignal) {
    LoopbackServer server(Mode::HangUp);
    Upload(std::string(32u * 1024 * 1024, 'r'), server.port());
    server.Finish();
    // Reaching this line means no SIGPIPE ended the process.
    EXPECT_NE(Log().find("send failed: 32\n"), std::string::npos);
    EXPECT_EQ(Log().find("bytes sent"), std::string::npos);
}

}  // namespace
