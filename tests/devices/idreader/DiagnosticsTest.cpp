/* The library's small services: the hex dump, the file helpers, the serial
 * line settings, CRC-16 and MD5 against their standards (MD5 also against
 * OpenSSL), the short-input digests, and the exception stack with its
 * signal texts. */
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FqxRarod.h"
#include "Md5Oracle.h"
#include "TempDir.h"

namespace {

// Returns what print_buf1 writes to standard output. The capture of GoogleTest cannot be nested,
// so Dump must not be called while another capture is open.
std::string Dump(const std::vector<unsigned char>& bytes) {
    testing::internal::CaptureStdout();
    print_buf1(bytes.data(), int(bytes.size()));
    return testing::internal::GetCapturedStdout();
}

TEST(FqxDiagnostics, HexDumpRows) {
    // Each byte is printed as two digits and a blank, a blank and a line end follow each sixteenth
    // byte, and the same pair closes the dump. An empty buffer therefore still prints " \n", and
    // exactly sixteen bytes print it twice.
    EXPECT_EQ(Dump({}), " \n");
    EXPECT_EQ(Dump({0x0A, 0xFF, 0x00}), "0A FF 00  \n");
    std::vector<unsigned char> sixteen(16);
    for (int i = 0; i < 16; ++i) sixteen[i] = uint8_t(i);
    EXPECT_EQ(Dump(sixteen), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  \n \n");
    sixteen.push_back(0xAB);
    EXPECT_EQ(Dump(sixteen), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  \nAB  \n");
    testing::internal::CaptureStdout();
    print_buf(sixteen.data(), 17);
    const std::string same = testing::internal::GetCapturedStdout();
    EXPECT_EQ(same, Dump(sixteen));
}

/* CRC-16/XMODEM, bytes swapped: "123456789" is 0x31C3. */
TEST(FqxDiagnostics, Crc16) {
    EXPECT_EQ(CRC16(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xC331);
    // The register starts at 0, so no input gives 0, and with a count of 0 the pointer is not
    // read.
    EXPECT_EQ(CRC16(nullptr, 0), 0);
    EXPECT_EQ(CRC16(reinterpret_cast<const unsigned char*>("A"), 1), 0xE558);  /* 0x58E5 */
    // Each table entry is the register after the eight bits of its index have gone through the
    // polynomial 0x1021. For index 1, seven shifts take 0x0100 to 0x8000, and the eighth pushes
    // the bit out and leaves 0x1021. The entries are in normal byte order; only the result of
    // CRC16 is swapped.
    for (int i = 0; i < 256; ++i) {
        unsigned crc = unsigned(i) << 8;
        for (int b = 0; b < 8; ++b) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
        ASSERT_EQ(ccitt_16Table[i], crc) << i;
    }
}

std::string Md5Hex(const unsigned char* digest) {
    char text[33];
    // Each call writes two digits and a zero, which the next call overwrites. The last zero lands
    // in text[32], hence the 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

// Digests the text in pieces of chunk bytes, the last one shorter, to exercise the context's
// buffering between calls. An empty text makes no MD5Update call at all. The chunk must not be 0,
// or the loop would never advance.
std::string LibraryMd5(const std::string& text, size_t chunk) {
    MD5_CTX context;
    MD5Init(&context);
    for (size_t at = 0; at < text.size(); at += chunk)
        MD5Update(&context, reinterpret_cast<const unsigned char*>(text.data()) + at,
                  unsigned(std::min(chunk, text.size() - at)));
    // MD5Final has to leave the context zeroed, so that nothing of the input stays in memory. The
    // loop below checks every byte of it, and a context must be initialised again before it is
    // reused.
    unsigned char digest[16];
    MD5Final(digest, &context);
    for (unsigned char b : std::vector<unsigned char>(reinterpret_cast<unsigned char*>(&context),
                                                      reinterpret_cast<unsigned char*>(&context) + sizeof context))
        EXPECT_EQ(b, 0);
    return Md5Hex(digest);
}

/* The test suite of RFC 1321, and random inputs against OpenSSL. */
TEST(FqxDiagnostics, Md5) {
    const struct {
        const char* text;
        const char* digest;
    } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : suite) {
        // 1000 bytes hold each text in one call. Pieces of 7 do not divide MD5's 64-byte block, so
        // in the 80-digit text the tenth piece, bytes 63 to 69, runs across the block boundary.
        EXPECT_EQ(LibraryMd5(c.text, 1000), c.digest) << c.text;
        EXPECT_EQ(LibraryMd5(c.text, 7), c.digest) << c.text;
    }
    // The fixed seed repeats the same inputs in each run. Lengths of 0 to 299 and pieces of 1 to
    // 70 bytes cover updates below, at and above the block size of 64.
    std::mt19937 rng(3);
    for (int round = 0; round < 100; ++round) {
        std::string text(rng() % 300, '\0');
        for (char& ch : text) ch = char(rng());
        unsigned char expected[16];
        idreader_test::OpensslMd5(text.data(), text.size(), expected);
        EXPECT_EQ(LibraryMd5(text, 1 + rng() % 70), Md5Hex(expected));
    }
}

/* Md5String leaves the digest in bytes 0 to 15 and a zero at byte count,
 * inside the digest too ("abc": its fourth byte), and writes nothing past
 * the buffer. */
TEST(FqxDiagnostics, Md5StringAndTheShortInputDigests) {
    unsigned char digest[16];
    for (const std::string& text : {std::string("abc"), std::string(15, 'y'), std::string(16, 'v'),
                                    std::string(20, 'z'), std::string(31, 'w'), std::string(40, 'x')}) {
        // The 0x77 filling makes untouched bytes visible: apart from the digest and the one zero,
        // bytes 16 to 31 must keep it.
        std::memset(Md5Buffer, 0x77, sizeof Md5Buffer);
        idreader_test::OpensslMd5(text.data(), text.size(), digest);
        unsigned char expected[32];
        std::memcpy(expected, digest, 16);
        std::memset(expected + 16, 0x77, 16);
        // For 3 and 15 bytes the zero replaces a digest byte, for 16, 20 and 31 it falls behind
        // the digest, and for 40 it would lie outside the 32 bytes compared and is left out.
        if (text.size() < sizeof expected) expected[text.size()] = 0;
        // The result is the shared Md5Buffer itself, so the next call overwrites it and a caller
        // has to copy a digest it wants to keep.
        const unsigned char* r = Md5String(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        EXPECT_EQ(r, Md5Buffer);
        EXPECT_EQ(0, std::memcmp(Md5Buffer, expected, sizeof expected)) << text.size();
    }
    /* Encrypt: the digest of the text XORed with the library's byte 0x5C,
     * padded with zeros to 10 bytes; its byte 10 is 0. */
    for (const std::string& text : {std::string("abc"), std::string("123456789012"), std::string("")}) {
        unsigned char work[20] = {};
        for (size_t i = 0; i < text.size() && i < 19; ++i) work[i] = uint8_t(text[i] ^ 0x5C);
        // Ten bytes are digested whatever the length of the text. Of "123456789012" the last two
        // characters have no effect, and the empty text gives the digest of ten zeros.
        idreader_test::OpensslMd5(work, 10, digest);
        digest[10] = 0;
        EXPECT_EQ(0, std::memcmp(Encrypt(text.c_str()), digest, 16)) << text;
        EXPECT_EQ(0, std::memcmp(Encrypt1(reinterpret_cast<const unsigned char*>(text.data()), int(text.size())),
                                 digest, 16))
            << text;
    }
    /* A byte that turns into zero ends Encrypt's pass. */
    unsigned char work[20] = {'a' ^ 0x5C, 0, 'c'};
    // The second character, 0x5C XOR 0x5C, becomes 0 and the pass stops there. The 'c' behind it
    // goes into the digest unchanged, not XORed.
    idreader_test::OpensslMd5(work, 10, digest);
    digest[10] = 0;
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(0, std::memcmp(Encrypt("a\x5C" "c"), digest, 16));
}

TEST(FqxDiagnostics, HexText) {
    const unsigned char bytes[30] = {0x0A, 0xFF, 0x10};
    EXPECT_STREQ(HexToBcd(bytes, 2), "0aff");
    EXPECT_STREQ(HexToBcd(bytes, 0), "");
    // Thirty bytes would need 60 digits, but the text ends at 38, the digits of the first 19
    // bytes. Longer input is cut without any sign of it.
    EXPECT_EQ(std::strlen(HexToBcd(bytes, 30)), 38u);
    // Only the low four bits count: 0x1B gives the digit for 0xB, in lower case.
    EXPECT_EQ(BinToTxt(0x1B), 'b');
    EXPECT_EQ(BinToTxt(9), '9');
    EXPECT_STREQ(g_ToStr(0xFFFFFFFFu), "4294967295");
    EXPECT_STREQ(g_ToStr(0), "0");
}

TEST(FqxDiagnostics, FileHelpers) {
    vexo_test::TempDir dir;
    const std::string path = dir.file("log.bin");
    WriteLog(path.c_str(), "abc", 3);
    // A second WriteLog call appends to the file and does not replace it.
    WriteLog(path.c_str(), "defg", 4);
    EXPECT_EQ(vexo_test::ReadFile(path), "abcdefg");
    EXPECT_EQ(GetFileSize(path.c_str()), 7u);
    // A missing file has size 0, the same answer as an empty one, so the size cannot tell whether
    // a file exists.
    EXPECT_EQ(GetFileSize(dir.file("none").c_str()), 0u);
    char buffer[8] = {};
    // The third argument is the number of bytes and the fourth the offset: 3 bytes from offset 2
    // of "abcdefg" are "cde".
    EXPECT_EQ(ReadFile(path.c_str(), buffer, 3, 2), 1);
    EXPECT_STREQ(buffer, "cde");
    // Six bytes from offset 2 would need a file of 8 bytes and there are 7. A short read counts as
    // a failure.
    EXPECT_EQ(ReadFile(path.c_str(), buffer, 6, 2), 0);
    EXPECT_EQ(ReadFile(dir.file("none").c_str(), buffer, 1, 0), 0);
    // WriteLog reports nothing, so all that can be seen here is that it returns when the file
    // cannot be opened.
    WriteLog(dir.file("no/such/dir").c_str(), "x", 1);
    EXPECT_EQ(writeFile(dir.file("w.bin").c_str(), reinterpret_cast<const unsigned char*>("xyz"), 3), 1);
    EXPECT_EQ(vexo_test::ReadFile(dir.file("w.bin")), "xyz");
    EXPECT_EQ(writeFile(dir.file("no/such").c_str(), reinterpret_cast<const unsigned char*>("x"), 1), 0);
    /* A write that does not reach the file whole is reported. */
    EXPECT_EQ(writeFile("/dev/full", reinterpret_cast<const unsigned char*>("x"), 1), 0);
}

TEST(FqxDiagnostics, PortNames) {
    const struct {
        int number;
        const char* text;
    } cases[] = {{0, "/dev/ttyS0"},        {999, "/dev/ttyS999"}, {1000, "/dev/ttyUSB0"},
                 {1999, "/dev/ttyUSB999"}, {2000, "usb"},         {-3, "/dev/ttyS-3"}};
    // Numbers below 1000 name serial ports, those from 1000 to 1999 name USB serial ports counted
    // from 0 again (1999 is ttyUSB999), and 2000 gives "usb". Negative numbers are not refused:
    // they go into the serial name with their sign.
    for (const auto& c : cases) EXPECT_STREQ(GetPortStr(c.number), c.text) << c.number;
}

TEST(FqxDiagnostics, LineSettings) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t;
    // A known speed is set first so that the unsupported 14400 can be seen to leave it as it was.
    set_speed(slave, 300);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B300));
    set_speed(slave, 14400);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B300));
    // A data size, a stop bit count and a parity letter outside the supported ones are each
    // refused with 0, with the other two arguments valid so that only one can be the cause.
    for (const auto& bad : {std::make_tuple(9, 1, 'N'), std::make_tuple(8, 3, 'N'), std::make_tuple(8, 1, 'X')})
        EXPECT_EQ(set_Parity(slave, std::get<0>(bad), std::get<1>(bad), std::get<2>(bad)), 0);
    /* A pseudo-terminal keeps no line hardware bits (size, stop bits,
     * parity generation); the input parity check it keeps. */
    ASSERT_EQ(set_Parity(slave, 7, 2, 'e'), 1);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_TRUE(t.c_iflag & INPCK);
    ASSERT_EQ(set_Parity(slave, 8, 1, 'N'), 1);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_FALSE(t.c_iflag & INPCK);
    ASSERT_EQ(set_Parity(slave, 8, 1, 'O'), 1);
    /* Raw mode clears output flow control and the break and line-end
     * translations; the input flow control flags stay as the port had them. */
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // The flags are switched on beforehand, since a cleared flag proves nothing if the port never
    // had it.
    t.c_iflag |= BRKINT | INLCR | ICRNL | IXON | IXOFF | IXANY;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    ASSERT_EQ(set_Parity(slave, 8, 1, 's'), 1);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    // VTIME counts tenths of a second, so this is 15 seconds. With VMIN 1 the timer starts only
    // after a first byte, so a read on a silent line waits without a limit.
    EXPECT_EQ(t.c_cc[VTIME], 150);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(t.c_iflag & (BRKINT | INLCR | ICRNL | IXON | IXOFF | IXANY), tcflag_t(IXOFF | IXANY));
    close(master);
    close(slave);
    // The descriptor is closed by now, so its settings cannot be read and the call fails with 0.
    EXPECT_EQ(set_Parity(slave, 8, 1, 'N'), 0);
    unsigned char byte;
    m_iUsbType = 0;
    EXPECT_EQ(RecvData(&byte, 1), 0);
    EXPECT_EQ(SendData(&byte, 1), 0);
}

TEST(FqxDiagnostics, SleepAndClock) {
    const unsigned before = GetTickCount();
    const auto start = std::chrono::steady_clock::now();
    Sleep(40);
    const long ms =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // The elapsed time is cut to whole milliseconds, hence 39 and not 40 as the lower bound.
    EXPECT_GE(ms, 39);
    EXPECT_LT(ms, 200);
    const unsigned after = GetTickCount();
    // The tick count is 32 bits wide and wraps about every 50 days. The unsigned difference stays
    // right across a wrap, which a comparison of the two values would not.
    EXPECT_GE(after - before, 39u);
    const uint64_t wall = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
    // The ticks are the low 32 bits of the wall clock in milliseconds, not the time since
    // start-up, so they can jump when the clock is set.
    EXPECT_LT(uint32_t(uint32_t(wall) - after), 1000u);
    /* A single millisecond is slept as well: twenty of them take 20 ms. */
    const auto ones = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) Sleep(1);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - ones).count(),
              20000);
}

/* A raise resumes at the top frame with 1, the frame holding the exception,
 * file and line, the frame below on top again. */
TEST(FqxDiagnostics, ExceptionStack) {
    static const Exception kFailed = {"failed"};
    ExceptionFrame below{};
    ExceptionFrame top{};
    below.prev = nullptr;
    Exception_stack = &below;
    top.prev = &below;
    // The first pass returns 0 and raises. The raise jumps back here with 1, which skips the block
    // and goes on to the checks; FAIL is reached only if it returned.
    if (sigsetjmp(top.context, 0) == 0) {
        Exception_stack = &top;
        exception_raise(&kFailed, "unit.c", 42);
        FAIL() << "raise returned";
    }
    EXPECT_EQ(top.exception, &kFailed);
    EXPECT_STREQ(top.file, "unit.c");
    EXPECT_EQ(top.line, 42);
    // The frame is taken off before the jump, so an exception raised while this one is handled
    // goes to the frame below and not back to the same one.
    EXPECT_EQ(Exception_stack, &below);
    // The frames are local to this test, and the global must not keep pointing at them once it
    // ends.
    Exception_stack = nullptr;
}

TEST(FqxDiagnosticsDeathTest, RaiseWithAnEmptyStackAborts) {
    static const Exception kNamed = {"disk gone"};
    static const Exception kAnonymous = {nullptr};
    Exception_stack = nullptr;
    EXPECT_DEATH(exception_raise(&kNamed, "unit.c", 7), " disk goneraised at unit.c:7\naborting...\n");
    EXPECT_DEATH(exception_raise(&kAnonymous, "unit.c", 0), "at 0x(0x)?[0-9a-f]+aborting...\n");
    EXPECT_DEATH(exception_raise(nullptr, "unit.c", 1), "Ferrant_FqxRarod:[0-9]+: exception_raise: Assertion `e' failed");
}

/* What handle_proc_sig prints for a signal number, resuming at a frame. */
std::string DirectSignal(int signo) {
    ExceptionFrame direct{};
    testing::internal::CaptureStdout();
    const int resumed = sigsetjmp(direct.context, 1);
    if (resumed == 0) {
        // The frame lives only in this function, so it is installed just before the call, after
        // its context has been saved.
        Exception_stack = &direct;
        handle_proc_sig(signo);
    }
    EXPECT_EQ(resumed, signo);
    return testing::internal::GetCapturedStdout();
}

TEST(FqxDiagnostics, SignalHandlerResumesWithTheSignalNumber) {
    ExceptionFrame frame{};
    Exception_stack = nullptr;
    struct sigaction action {};
    action.sa_handler = handle_proc_sig;
    struct sigaction old {};
    sigaction(SIGUSR2, &action, &old);
    testing::internal::CaptureStdout();
    // The second argument saves the signal mask. SIGUSR2 is blocked while its handler runs, and
    // since the handler leaves by a jump, only the restored mask unblocks it again.
    const int value = sigsetjmp(frame.context, 1);
    if (value == 0) {
        Exception_stack = &frame;
        raise(SIGUSR2);
        FAIL() << "the handler did not resume";
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    sigaction(SIGUSR2, &old, nullptr);
    EXPECT_EQ(value, SIGUSR2);
    EXPECT_EQ(printed, " User-defined signal 2 (POSIX).  \r\n");
    EXPECT_EQ(Exception_stack, nullptr);
    /* Called directly: 6 has its text, 32 none. Each text belongs to its
     * signal, whose number MIPS gives otherwise (SIGUSR1 is 10 on x86 and
     * ARM, 16 on MIPS, where 10 is SIGBUS and 17 is SIGUSR2). */
    EXPECT_EQ(DirectSignal(6), " Abort (ANSI).  \r\n");
    EXPECT_EQ(DirectSignal(SIGUSR1), " User-defined signal if( signo == (POSIX).  \r\n");
    EXPECT_EQ(DirectSignal(SIGBUS), " BUS error (4.2 BSD).  \r\n");
    EXPECT_EQ(DirectSignal(SIGCHLD), " Same as SIGCHLD (System V).  \r\n");
    EXPECT_EQ(DirectSignal(SIGSYS), " Bad system call.  \r\n");
    // A number without a text prints nothing but still resumes at the frame with 32, which
    // DirectSignal checks.
    EXPECT_EQ(DirectSignal(32), "");
}

TEST(FqxDiagnosticsDeathTest, SignalWithoutAFrameTakesItsDefaultAction) {
    // With no frame to resume at, the handler may not simply return. The child process has to die
    // of SIGTERM itself, so that its parent sees the real cause; a normal exit or a return would
    // fail the test.
    Exception_stack = nullptr;
    EXPECT_EXIT(
        {
            signal(SIGTERM, handle_proc_sig);
            raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
