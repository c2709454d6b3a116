#include "CImageProcess.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "StageFunctions.h"

namespace ovrshared {

using stages::kLongMemory;
using stages::kLongParameter;
using stages::kStatusMemory;
using stages::kStatusParameter;

namespace {

constexpr uint32_t kSlack = 32;

const CImageProcess_FunctionRow* FindRow(const CImageProcess_FunctionRow* table, uint32_t id) {
    for (const CImageProcess_FunctionRow* row = table; row->dwStageId != kStageTableEnd; ++row)
        if (row->dwStageId == id) return row;
    return nullptr;
}

/* The room a stage's record takes in the chain: the list's record, or the
 * stage's own record that a converting row makes of it. */
size_t RecordRoom(const CImageProcess_FunctionRow* row) {
    const size_t size = row->Convert ? sizeof(CImageProcess_AnyParameter) : row->dwParameterSize;
    return (size + 7) & ~size_t(7);
}

}  // namespace

CImageProcess::~CImageProcess() {
    for (CImageProcess_StageInformation& s : stages_) {
        s.pPrivateData.reset();
        std::free(s.pOutputBuffer);
    }
}

uint32_t CImageProcess::ResizeStageBuffer(CImageProcess_StageInformation& s, uint32_t size) {
    const uint64_t needed = uint64_t(size) + kSlack;
    if (s.pOutputBuffer && s.dwOutputBufferSize >= needed) return 1;
    std::free(s.pOutputBuffer);
    s.pOutputBuffer = needed > UINT32_MAX ? nullptr : static_cast<uint8_t*>(std::malloc(size_t(needed)));
    if (!s.pOutputBuffer) {
        s.dwOutputBufferSize = 0;
        s.pOutput = nullptr;
        s.Fail(kStatusMemory, kLongMemory);
        return 0;
    }
    s.dwOutputBufferSize = uint32_t(needed);
    s.pOutput = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(s.pOutputBuffer) + 15) & ~uintptr_t(15));
    return 1;
}

uint32_t CImageProcess::Initialize(uint32_t count, const CImageProcess_InitializeParameter* list,
                                  const CImageProcess_FunctionRow* table) {
    try {
        dwCount = count;
        stages_.clear();
        rows_.assign(count, nullptr);
        size_t total = 0;
        std::vector<size_t> offsets(count);
        for (uint32_t i = 0; i < count; ++i) {
            rows_[i] = FindRow(table, list[i].dwStageId);
            if (!rows_[i]) {
                dwStatus = kStatusParameter;
                dwStatusLong = kLongParameter;
                dwCount = 0;
                return 0;
            }
            /* Records are placed 8-byte aligned, as the stages read their doubles. */
            offsets[i] = total;
            total += RecordRoom(rows_[i]);
        }
        parameters_.assign(total, 0);
        stages_.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            CImageProcess_StageInformation& s = stages_[i];
            uint8_t* record = parameters_.data() + offsets[i];
            if (!rows_[i]->Convert) {
                std::memcpy(record, list[i].pParameter, rows_[i]->dwParameterSize);
            } else if (!rows_[i]->Convert(list[i].pParameter,
                                          reinterpret_cast<CImageProcess_AnyParameter*>(record))) {
                dwStatus = kStatusParameter;
                dwStatusLong = kLongParameter;
                return 0;
            }
            s.pParameter = record;
            rows_[i]->Init(s);
            if (s.dwStatus) {
                dwStatus = s.dwStatus;
                dwStatusLong = s.dwStatusLong;
                return 0;
            }
        }
        return 1;
    } catch (const std::bad_alloc&) {
        dwStatus = kStatusMemory;
        dwStatusLong = kLongMemory;
        return 0;
    }
}

uint32_t CImageProcess::Reset() {
    for (uint32_t i = 0; i < dwCount; ++i) {
        CImageProcess_StageInformation& s = stages_[i];
        rows_[i]->Reset(s);
        if (s.dwStatus) {
            dwStatus = s.dwStatus;
            dwStatusLong = s.dwStatusLong;
            return 0;
        }
    }
    return 1;
}

uint32_t CImageProcess::Process(const uint8_t* input, uint32_t size, const uint8_t** output, uint32_t* outputSize) {
    const uint8_t* data = input;
    uint32_t length = size;
    for (uint32_t i = 0; i < dwCount; ++i) {
        CImageProcess_StageInformation& s = stages_[i];
        s.pInput = data;
        s.dwInputSize = length;
        if (!s.dwStatus) rows_[i]->Do(s);
        if (s.dwStatus) {
            dwStatus = s.dwStatus;
            dwStatusLong = s.dwStatusLong;
            *output = nullptr;
            *outputSize = 0;
            return 0;
        }
        data = s.pOutput;
        length = s.dwOutputSize;
    }
    *output = data;
    *outputSize = length;
    return 1;
}

uint32_t CImageProcess::GetStageResult(uint32_t index, uint32_t* size, const uint8_t** data) const {
    if (index >= dwCount || stages_[index].dwStatus) {
        *size = 0;
        *data = nullptr;
        return 0;
    }
    *size = stages_[index].dwOutputSize;
    *data = stages_[index].pOutput;
    return 1;
}

}  // namespace ovrshared
