#include "PinResult.h"

#include "ErrorCodes.h"
#include "SSSEFunction.h"
#include "TextCodec.h"

long PinFailure(const unsigned char* sw, bool change, std::string& message) {
    const std::string word = HexDigits(sw, 2);
    if (word.compare(0, 3, "63C") == 0) {
        message = Gb18030(std::string(change ? "PIN修改失败，剩余次数" : "PIN校验失败，剩余次数") + word[3] + "次");
        return -51;
    }
    if (word == "6983") {
        message = Gb18030("PIN锁定");
        return -52;
    }
    return MakeErrMsg(sw, message);
}
