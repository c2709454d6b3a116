/* The status holder of the driver objects, the error table that maps each long
 * error code to its short status and text, and the status pair of the flat
 * interface with its result convention. */
#ifndef OVRLLD_OVROBJ_H
#define OVRLLD_OVROBJ_H

#include <cstdint>
#include <new>

namespace ovrlld {

struct ErrorTableEntry {
    uint32_t dwShortStatus;
    uint32_t dwLongCode;
    char szText[32];
};

class OvrObj {
public:
    OvrObj() : dwErrorCode(0) {}

    /* Short status for the object's long code (3301-3399 give 103). */
    uint32_t GetStatus() const;
    /* Text for the object's long code ("Paper Jam" for 3301-3399, else "Unknown"). */
    const char* GetDescription() const;
    /* Short status of any long code by table lookup only; 123 without a row. */
    static uint32_t GetShortStatusFromLong(uint32_t longCode);

    /* 63 rows and the end mark {0xFFFF, 0xFFFF, ""}; the first matching row wins. */
    static const ErrorTableEntry ErrorTable[64];

    /* The long error code of the last operation; 0 means no error. */
    uint32_t dwErrorCode;
};

/* The status pair of the flat interface and the last page notice. */
extern uint32_t dwStatus;
extern uint32_t dwStatusLong;
extern uint32_t dwMessageStatus;
extern uint32_t dwMessageStatusLong;

void SetStatusPair(uint32_t shortStatus, uint32_t longCode);

/* Thrown by a step that has filled the status pair itself. */
struct StatusPairFilled {};
[[noreturn]] void ThrowStatus(uint32_t shortStatus, uint32_t longCode);

/* Runs the body of an export under the flat interface's result convention:
 * 1 on success; a thrown true or non-zero byte is success too; a thrown false
 * or 0 fails and copies the transport's status into the pair (a transport that
 * is not there gives "System error"); ThrowStatus keeps the pair it set;
 * exhausted memory gives 152/2006; anything else 250/2023. Never throws.
 * `transport` is read when the failure is caught, so a body may set it. */
template <class Transport, class Body>
uint32_t RunExport(Transport* const& transport, Body&& body) noexcept {
    auto fromTransport = [&transport]() -> uint32_t {
        const OvrObj* io = transport;
        if (io)
            SetStatusPair(io->GetStatus(), io->dwErrorCode);
        else
            SetStatusPair(250, 2023);
        return 0;
    };
    try {
        body();
        return 1;
    } catch (bool ok) {
        return ok ? 1 : fromTransport();
    } catch (unsigned char ok) {
        return ok ? 1 : fromTransport();
    } catch (const StatusPairFilled&) {
        return 0;
    } catch (const std::bad_alloc&) {
        SetStatusPair(152, 2006);
        return 0;
    } catch (...) {
        SetStatusPair(250, 2023);
        return 0;
    }
}

/* The guard around every export (the extern "C" block at the end of each
 * ovrapi file): no C++ exception leaves the driver. Exhausted memory that
 * reaches it sets the status pair 152/2006 and gives `memory`, anything
 * else 250/2023 and `other`. */
template <class Result, class Body>
Result GuardExport(Result memory, Result other, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetStatusPair(152, 2006);
        return memory;
    } catch (...) {
        SetStatusPair(250, 2023);
        return other;
    }
}

}  // namespace ovrlld

#endif
