/* Sense data of a check condition, and the faults the emulator can inject.
 *
 * Fault text form (command line, config file, code):
 *   KIND[:ARGS]@TRIGGER
 *   KIND     check:KEY,ASC,ASCQ[,INFO]  status 2 with that sense (hex bytes,
 *                                       INFO a hex 32-bit information value); a
 *                                       REQUEST SENSE delivers it with the status
 *            stall                      the next transfer of the exchange stalls
 *            short:BYTES                the data-in phase ends after BYTES bytes
 *            split:BYTES                the data-in phase comes in transfers of
 *                                       at most BYTES bytes
 *            oversize                   the data-in phase holds more than the
 *                                       host asked for (the transfer overflows)
 *            timeout                    the device never answers the exchange
 *            vanish[:SECONDS]           the device leaves the bus after the block;
 *                                       on USB it is plugged in again SECONDS
 *                                       later (2 by default), a new device
 *            ignore                     a command without a data phase is
 *                                       answered GOOD and does nothing (a
 *                                       RELEASE UNIT that leaves the sheet)
 *            endless                    the page in the paper path never ends:
 *                                       this and every later image READ of it
 *                                       is answered GOOD with data (first
 *                                       generation)
 *   TRIGGER  n=N                        the Nth command block (1-based, decimal)
 *            op=OP[/TYPE][,k=K][,sheet=S]
 *                                       the Kth block (default 1st) with opcode OP
 *                                       and, for READ/SEND, data type TYPE (hex,
 *                                       16 bits in the second protocol generation);
 *                                       with sheet=S counted only while the Sth
 *                                       sheet fed is the last one (first
 *                                       generation)
 * Example: check:0,80,05@op=28/00,k=2 */
#ifndef VEXO_EMU_FAULTS_H
#define VEXO_EMU_FAULTS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo_emu {

/* How long a vanished USB device stays away when its fault does not say. */
constexpr unsigned kVanishAwaySeconds = 2;

struct Sense {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    uint32_t information = 0;
    uint32_t ext[3] = {0, 0, 0};  // extended end-of-page values
};

enum class FaultKind { CheckCondition, Stall, ShortTransfer, Timeout, Vanish, Split, Oversize, Ignore, Endless };

struct Fault {
    FaultKind kind = FaultKind::CheckCondition;
    uint32_t nth = 0;       // trigger by sequence number when not 0
    int opcode = -1;        // else by opcode ...
    int dataType = -1;      // ... and data type (-1: any)
    uint32_t occurrence = 1;
    uint32_t sheet = 0;     // counted only while this sheet is the last fed (0: always)
    Sense sense;            // CheckCondition
    uint32_t shortBytes = 0;  // ShortTransfer, Split
    unsigned awaySeconds = kVanishAwaySeconds;  // Vanish: until it is plugged in again
};

/* Parses the text form above; throws std::invalid_argument with a message. */
Fault ParseFault(const std::string& text);

/* The faults of one scanner and how often each trigger has been met. */
class FaultSet {
public:
    void Add(const Fault& fault);
    /* The fault that a command block sets off: its sequence number, its
     * opcode, for a block that carries one (typed) its data type, and the
     * number of sheets fed so far. The first fault that fires wins; every
     * trigger still counts the block. */
    const Fault* Match(uint32_t seq, int opcode, bool typed, int dataType, uint32_t sheetsFed = 0);

private:
    std::vector<Fault> faults_;
    std::vector<uint32_t> hits_;
};
std::string FaultName(FaultKind kind);

/* The time a vanished device stays away, from its fault on. */
class Absence {
public:
    void Begin(const Fault& vanish) {
        end_ = std::chrono::steady_clock::now() + std::chrono::seconds(vanish.awaySeconds);
    }
    bool Over() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

}  // namespace vexo_emu

#endif
