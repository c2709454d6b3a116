/* A fake companion service for the second-generation scanner, in a child
 * process: it makes the two System V message queues (keys from the device
 * file under the given home folder, project ids 'M' and 'N') and the five
 * shared-memory regions, and answers the driver's requests (types 2 to 5)
 * with replies 7 to 10, moving the data through the regions. The region
 * names are fixed, so one service runs at a time on a machine. */
#ifndef VEXO_EMU_GEN2_COMPANIONSERVICE_H
#define VEXO_EMU_GEN2_COMPANIONSERVICE_H

#include <string>
#include <sys/types.h>

#include "Gen2Profile.h"

namespace vexo_emu::gen2 {

class CompanionService {
public:
    /* Starts the service; throws std::runtime_error when it cannot. The
     * device file under home must exist (it keys the queues). */
    CompanionService(const Profile& profile, const std::string& home, const std::string& logFile);
    /* Stops the service (its command log is then in logFile, and the type
     * and length word of every request it received, a line each, in
     * logFile.requests) and removes its queues and regions. */
    ~CompanionService();
    CompanionService(const CompanionService&) = delete;
    CompanionService& operator=(const CompanionService&) = delete;

    void Stop();

private:
    pid_t child_ = -1;
    int requestQueue_ = -1, replyQueue_ = -1;
};

}  // namespace vexo_emu::gen2

#endif
