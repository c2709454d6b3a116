/* A transport for tests whose device answers from a script: each exchange
 * takes the next answer (status byte, data-in bytes); a check condition runs
 * the request sense like a real link. Every block is recorded. */
#ifndef OVRLLD_TESTS_SCRIPTIO_H
#define OVRLLD_TESTS_SCRIPTIO_H

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "EmuIo.h"
#include "IoObject.h"

namespace ovrlld_test {

struct Answer {
    uint8_t status = 0;
    std::vector<uint8_t> data;  // delivered up to the read length
};

/* 22 bytes of sense data with a key, ASC/ASCQ and information value. */
inline std::vector<uint8_t> SenseOf(uint8_t key, uint8_t asc, uint8_t ascq, uint32_t info = 0) {
    std::vector<uint8_t> s(22, 0);
    s[0] = 0x70;
    s[2] = key;
    s[3] = uint8_t(info >> 24);
    s[4] = uint8_t(info >> 16);
    s[5] = uint8_t(info >> 8);
    s[6] = uint8_t(info);
    s[12] = asc;
    s[13] = ascq;
    return s;
}

class ScriptIo : public ovrlld::IoObject {
public:
    struct Sent {
        std::string block;
        uint32_t readLength, writeLength;
    };

    /* A good exchange, optionally with data. */
    void Good(std::vector<uint8_t> data = {}) { answers.push_back({0, std::move(data)}); }
    /* A check condition, answered by the request sense that follows. */
    void Check(std::vector<uint8_t> sense) {
        answers.push_back({2, {}});
        answers.push_back({0, std::move(sense)});
    }

    bool DoIo(const uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        sent.push_back({Hex(block, ovrlld::kCommandBlockSize), readLength, writeLength});
        if (answers.empty()) {
            dwErrorCode = ovrlld::kLongSystemError;
            return false;
        }
        Answer a = answers.front();
        answers.pop_front();
        if (readLength) {
            if (a.data.size() < readLength) a.data.resize(readLength, 0);
            std::memcpy(data, a.data.data(), readLength);
        }
        if (a.status == 2 && block[0] != 0x03) return RequestSense();
        if (a.status == 0 || a.status == 2) return true;
        dwErrorCode = ovrlld::kLongSystemError;
        return false;
    }
    bool GetButtonStatus(uint8_t* buffer) override {
        std::memset(buffer, 0, 7);
        return true;
    }
    bool CheckDevice() override { return checks.empty() ? true : Pop(checks); }
    bool InitializeDevice(const ovrlld::OvraDrvDeviceInformation* info) override {
        ++initializations;
        return IoObject::InitializeDevice(info) && (opens.empty() ? true : Pop(opens));
    }

    std::deque<Answer> answers;
    std::vector<Sent> sent;
    std::deque<bool> checks, opens;
    int initializations = 0;

private:
    static bool Pop(std::deque<bool>& q) {
        bool v = q.front();
        if (q.size() > 1) q.pop_front();
        return v;
    }
};

}  // namespace ovrlld_test

#endif
