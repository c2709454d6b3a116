#include "CImageProcess.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ovrlld {

namespace {

constexpr uint32_t kStatusParameter = 151, kLongParameter = 2005;
constexpr uint32_t kStatusMemory = 152, kLongMemory = 2006;
constexpr uint32_t kSlack = 32;

const CImageProcess_FunctionRow* FindRow(uint32_t id) {
    for (const CImageProcess_FunctionRow* row = CImageProcess_FunctionTable; row->dwStageId != kStageTableEnd; ++row)
        if (row->dwStageId == id) return row;
    return nullptr;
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

uint32_t CImageProcess::Initialize(uint32_t count, const CImageProcess_InitializeParameter* list) {
    try {
        dwCount = count;
        stages_.clear();
        rows_.assign(count, nullptr);
        size_t total = 0;
        std::vector<size_t> offsets(count);
        for (uint32_t i = 0; i < count; ++i) {
            rows_[i] = FindRow(list[i].dwStageId);
            if (!rows_[i]) {
                dwStatus = kStatusParameter;
                dwStatusLong = kLongParameter;
                dwCount = 0;
                return 0;
            }
            /* Records are placed 8-byte aligned, as the stages read their doubles. */
            offsets[i] = total;
            total += (rows_[i]->dwParameterSize + 7) & ~size_t(7);
        }
        parameters_.assign(total, 0);
        stages_.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            CImageProcess_StageInformation& s = stages_[i];
            uint8_t* record = parameters_.data() + offsets[i];
            std::memcpy(record, list[i].pParameter, rows_[i]->dwParameterSize);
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

}  // namespace ovrlld
