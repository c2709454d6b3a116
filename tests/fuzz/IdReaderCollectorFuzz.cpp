/* The ID-card reader library's reply collector fed from bytes: one
 * collection round over a reply buffer that already holds the first bytes
 * of the input (as an earlier round leaves them) and a pipe, standing for
 * the serial port, that holds the rest; in GA 467 framing or (first byte
 * odd) the second framing. The pipe's far end is closed once it holds the
 * bytes, and the library's pause is linked out (--wrap=Sleep), so that a
 * round that runs out of bytes ends at once rather than after the
 * serial port's 10 ms waits. */
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "FqxRarod.h"

extern "C" void __wrap_Sleep(int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool second = data[0] & 1;
    size_t held = size_t(data[1]) << 3;
    data += 2;
    size -= 2;
    if (held >= size) held = size - 1;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
    m_iUsbType = 0;
    m_hComm = pipeEnds[0];
    std::memset(m_szData, 0, sizeof m_szData);
    std::memcpy(m_szData, data, held);
    m_iPos = int(held);
    (void)!write(pipeEnds[1], data + held, size - held);
    close(pipeEnds[1]);
    const int result = second ? OtherRecvCmdResult() : RecvCmdResult();
    if (m_iPos < 0 || m_iPos > int(sizeof m_szData)) __builtin_trap();
    if (result != -1 && result != 2) {
        /* A whole frame at the buffer's start: its length says where it ends. */
        const int length = second ? m_szData[2] + 5 : (m_szData[5] << 8 | m_szData[6]) + 7;
        if (m_iPos != length) __builtin_trap();
    }
    close(pipeEnds[0]);
    m_hComm = -1;
    return 0;
}
