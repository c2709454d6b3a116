/* The stage chains of the interface build: its stage table over the shared
 * stages (its scale records carry the bit depth and scale by resolution, its
 * halftone pattern lies at offset 8, and it has the Modify Width stage), the
 * chains built from a model's stage list, and the stage dump. */
#ifndef OVRDRV_ENGINE_STAGECHAINS_H
#define OVRDRV_ENGINE_STAGECHAINS_H

#include <cstdint>

#include "CImageProcess.h"
#include "StageParameters.h"

namespace ovrdrv {

using ovrshared::CImageProcess;

/* This build's stage table, closed by id 0xFFFF. */
extern const ovrshared::CImageProcess_FunctionRow kInterfaceStageTable[];

/* A chain of the list's count stages: true with the chain in *chain; false
 * with the chain's status in *status (-2005 an unknown stage or a refused
 * record, -2006 no memory, or a stage's own status) and the chain, set up
 * as far as it went, still in *chain for the caller to delete. */
bool CreateStageChain(uint32_t count, const CImageProcess_InitializeParameter* list, CImageProcess** chain,
                      int32_t* status);

/* This build's status of a chain or of one of its stages. */
int32_t ChainStatus(const CImageProcess& chain);

/* Logs a stage list: "ImageProcess Stage %d : %s" and its parameters. */
void DumpImageProcessVariables(uint32_t level, uint32_t count, const CImageProcess_InitializeParameter* list);

}  // namespace ovrdrv

#endif
