#include "ErrorCodes.h"

#include <cstdio>
#include <cstring>

#include "TextCodec.h"

std::map<long, std::string> ErrorCodeInfoMap;
char LAST_ERROR_INFO[512] = {0};

namespace {

struct Entry {
    long code;
    const char* text;  // UTF-8 here, GB18030 in the map
};

const Entry kEntries[] = {
    {0, "执行成功"},
    {-1, "卡类型不对"},
    {-2, "无卡"},
    {-3, "有卡未上电"},
    {-4, "卡无应答"},
    {-5, "加载动态库错"},
    {-11, "读卡器连接错"},
    {-12, "未建立连接"},
    {-13, "（动态库）不支持该命令"},
    {-14, "（发给动态库的）命令参数错"},
    {-15, "信息校验和出错"},
    {-20, "卡识别码或规范版本格式错"},
    {-21, "内部认证失败（用户卡不合法）"},
    {-22, "传入数据与卡内不符"},
    {-23, "传入数据不合法"},
    {-24, "PSAM卡密钥级别不够"},
    {-25, "此卡文件结构中无传入的文件名或数据项"},
    {-31, "用户取消密码输入"},
    {-32, "密码输入操作超时"},
    {-33, "输入密码长度错"},
    {-34, "两次输入密码不一致"},
    {-35, "（预留）初始密码不能交易"},
    {-36, "（预留）不能改为初始密码"},
    {-41, "运算数据含非法字符"},
    {-42, "运算数据长度错"},
    {-51, "PIN校验失败，剩余次数N次（根据卡返回信息）"},
    {-52, "PIN锁定"},
    {-2201, "无PSAM卡"},
    {-2202, "PSAM卡算法不支持（即PSAM卡内没有SSF33算法或SM4算法）"},
    {-2203, "PSAM卡内没有RKSSSE密钥（3.0卡读个人基本信息需要RKSSSE密钥外部认证）"},
    {-2204, "不需要加密机认证"},
    {-25536, "外部认证失败，剩余可尝试次数0次"},
    {-25537, "外部认证失败，剩余可尝试次数1次"},
    {-25538, "外部认证失败，剩余可尝试次数2次"},
    {-26368, "Lc/Le不正确"},
    {-26881, "命令不接受（无效状态）"},
    {-27009, "命令与文件结构不相符、当前文件非所需文件"},
    {-27010, "不满足安全条件"},
    {-27011, "密钥锁定（算法锁定）鉴别方法锁定"},
    {-27012, "引用数据无效、随机数无效"},
    {-27013, "不满足使用条件、应用被锁定、应用未选择、余额上溢"},
    {-27016, "安全报文数据项不正确、MAC不正确"},
    {-27264, "数据域参数不正确"},
    {-27265, "不支持该功能、卡中无MF、卡被锁定、应用锁定"},
    {-27266, "未找到文件、文件标识相重、SFI不正确"},
    {-27267, "未找到记录"},
    {-27272, "未找到引用数据、未找到密钥"},
    {-37634, "MAC无效"},
    {-37635, "应用已被永久锁定、卡片锁定"},
    {-37891, "PSAM卡不支持消费交易"},
    {-37894, "所需MAC（或/和TAC）不可用"},
    {-991, "获取PSAM卡终端机编号失败"},
    {-992, "接口调用顺序错误"},
    {-999, "其他/未知错误"},
    {-1000, "动态库校验失败"},
    {-24582, "依据传输模式，所要读取的字节长度错"},
    {-25217, "回送数据可能出错"},
    {-25218, "文件长度小于Le"},
    {-25219, "选择文件无效"},
    {-25220, "FCI格式与P2指定的不符"},
    {-25344, "认证失败"},
    {-25985, "EEPROM损坏，导致卡锁定"},
    {-26880, "无信息提供"},
    {-27014, "没有选择当前文件"},
    {-27268, "记录空间已满"},
    {-27269, "Lc与TLV结构不匹配"},
    {-27270, "参数P1、P2不正确"},
    {-27392, "参数错误(偏移地址超出了EF)"},
    {-27904, "命令不存在"},
    {-28160, "命令类型错(CLA错)"},
    {-28416, "数据无效"},
    {-37889, "金额不足"},
    {-37890, "交易计数器达到最大值"},
    {-38976, "空间不够"},
    {-38992, "文件已存在，或文件信息错误"},
};

/* The driver's load object. */
struct ErrorTableLoader {
    ErrorTableLoader() { init_error_code_map(ErrorCodeInfoMap); }
} errorTableLoader;

}  // namespace

void init_error_code_map(std::map<long, std::string>& Map) {
    for (const Entry& e : kEntries) Map[e.code] = Gb18030(e.text);
}

std::string ErrorCodeText(long code) {
    auto it = ErrorCodeInfoMap.find(code);
    return it == ErrorCodeInfoMap.end() ? std::string() : it->second;
}

long MakeErrMsg(const unsigned char* sw) {
    const long code = -(long(sw[0]) * 256 + sw[1]);
    std::memset(LAST_ERROR_INFO, 0, sizeof LAST_ERROR_INFO);
    const std::string text = ErrorCodeText(code);
    if (text.empty())
        std::snprintf(LAST_ERROR_INFO, sizeof LAST_ERROR_INFO, "%02X%02X", sw[0], sw[1]);
    else
        std::snprintf(LAST_ERROR_INFO, sizeof LAST_ERROR_INFO, "%s", text.c_str());
    return code;
}

long MakeErrMsg(const unsigned char* sw, std::string& out) {
    const long code = MakeErrMsg(sw);
    out = LAST_ERROR_INFO;
    return code;
}
