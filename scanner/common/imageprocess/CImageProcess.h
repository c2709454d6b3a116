/* The raster stage chain: an ordered list of stages, each turning the strip
 * it is handed into a strip of its own, set up from a list of stage ids and
 * parameter records. Strips pass from stage to stage without copies; each
 * stage writes into its own buffer, which grows to the largest strip and is
 * reused for the rest of the job. */
#ifndef OVRLLD_CIMAGEPROCESS_H
#define OVRLLD_CIMAGEPROCESS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "CImageProcessParameters.h"

namespace ovrshared {

/* The per-job state a stage keeps between strips (tables, rings, counters). */
struct StagePrivate {
    virtual ~StagePrivate() = default;
};

/* One stage of a chain, owned by the chain. */
struct CImageProcess_StageInformation {
    const uint8_t* pParameter = nullptr;  // the stage's copy of its record
    std::unique_ptr<StagePrivate> pPrivateData;
    const uint8_t* pInput = nullptr;
    uint32_t dwInputSize = 0;
    uint32_t dwOutputBufferSize = 0;
    uint8_t* pOutputBuffer = nullptr;
    uint8_t* pOutput = nullptr;  // 16-byte aligned inside the buffer
    uint32_t dwOutputSize = 0;
    uint32_t dwStatus = 0;
    uint32_t dwStatusLong = 0;

    template <class Record>
    const Record& Parameter() const {
        return *reinterpret_cast<const Record*>(pParameter);
    }
    template <class State>
    State& Private() const {
        return *static_cast<State*>(pPrivateData.get());
    }
    void Fail(uint32_t status, uint32_t longCode) {
        dwStatus = status;
        dwStatusLong = longCode;
    }
};

/* One row of a stage table. A build whose record of a stage is laid out
 * apart from the stage's own gives the row a conversion: the chain then
 * keeps the stage's record made from the list's (false refuses the record as
 * a parameter error). */
struct CImageProcess_FunctionRow {
    uint32_t dwStageId;
    uint32_t dwParameterSize;  // of the list's record
    void (*Init)(CImageProcess_StageInformation&);
    void (*Reset)(CImageProcess_StageInformation&);
    void (*Do)(CImageProcess_StageInformation&);
    bool (*Convert)(const void* record, CImageProcess_AnyParameter* stageRecord) = nullptr;
};

/* The low-level driver's stages, closed by a row with id 0xFFFF and size 0;
 * the interface build has a table of its own over the same stages. */
extern const CImageProcess_FunctionRow CImageProcess_FunctionTable[];

class CImageProcess {
public:
    CImageProcess() = default;
    ~CImageProcess();
    CImageProcess(const CImageProcess&) = delete;
    CImageProcess& operator=(const CImageProcess&) = delete;

    /* Copies the records and sets the stages up in order, finding each id in
     * the table; 0 with the status pair set when a stage id is unknown or its
     * record refused (151/2005), memory runs out (152/2006) or a stage cannot
     * start. */
    uint32_t Initialize(uint32_t count, const CImageProcess_InitializeParameter* list,
                        const CImageProcess_FunctionRow* table = CImageProcess_FunctionTable);
    /* Starts a new page in every stage. */
    uint32_t Reset();
    /* Runs a strip through every stage; the output is the last stage's (the
     * input itself for an empty chain) and stays valid until the next call. */
    uint32_t Process(const uint8_t* input, uint32_t size, const uint8_t** output, uint32_t* outputSize);
    /* The latest output of stage `index`. */
    uint32_t GetStageResult(uint32_t index, uint32_t* size, const uint8_t** data) const;
    /* Makes room for `size` bytes of output in a stage; 0 (and 152/2006 in
     * the stage) when memory runs out. */
    static uint32_t ResizeStageBuffer(CImageProcess_StageInformation& stage, uint32_t size);

    uint32_t Count() const { return dwCount; }

    uint32_t dwStatus = 0;
    uint32_t dwStatusLong = 0;

private:
    uint32_t dwCount = 0;
    std::vector<CImageProcess_StageInformation> stages_;
    std::vector<uint8_t> parameters_;
    std::vector<const CImageProcess_FunctionRow*> rows_;
};

}  // namespace ovrshared

#endif
