/* The pipes of a scan job: which pipes a job configuration builds, which
 * roles each plays between the worker threads, and how large each may grow.
 * The configuration is a bit set: 1 a front stage chain, 2 demultiplexed
 * duplex, 4 duplex, 8 both sides handed out together, 16 the driver decodes
 * the scanner's JPEG, 32 a second image thread assembles the scanner's JPEG. */
#ifndef OVRLLD_SCANPIPES_H
#define OVRLLD_SCANPIPES_H

#include <cstdint>

namespace ovrlld {

enum PipeRole : uint32_t {
    kRoleIO = 1u << 0,
    kRoleIORear = 1u << 1,
    kRoleDeDuplexOutput = 1u << 2,
    kRoleDeDuplexOutputRear = 1u << 3,
    kRoleJpegDecodeInput = 1u << 4,
    kRoleJpegDecodeOutput = 1u << 5,
    kRoleImageInput = 1u << 6,
    kRoleImageInputRear = 1u << 7,
    kRoleImageOutput = 1u << 8,
    kRoleImageOutputRear = 1u << 9,
    kRoleImage2Input = 1u << 10,
    kRoleImage2Output = 1u << 11,
    kRoleRead = 1u << 12,
    kRoleReadRear = 1u << 13,
};

/* IO: a device page and its packet headers; Stage: a few transfers;
 * WholePage: a caller page, for a rear side read after its front;
 * UpToIO: from a stage pipe up to the IO pipe's maximum; JpegPage: a device
 * page of decoded JPEG. */
enum class PipeSize { IO, Stage, WholePage, UpToIO, JpegPage };

struct PipeSpec {
    uint32_t roles;
    PipeSize size;
    const char* name;  // for the allocation log
};

struct PipePlan {
    uint32_t config;
    uint32_t count;
    PipeSpec pipes[5];
};

/* The plan of a configuration; null for a configuration no job can run. */
const PipePlan* FindPipePlan(uint32_t config);

/* Builds the pipes of the configuration for device page size f and caller
 * page size g and sets the role pointers; throws std::bad_alloc for a
 * configuration without plan or when a pipe cannot be made. */
void CreateJobPipes(uint32_t config, int64_t f, int64_t g);
/* Deletes the job's pipes and clears the role pointers. */
void DeleteJobPipes();

}  // namespace ovrlld

#endif
