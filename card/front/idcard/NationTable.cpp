/* The nationalities of resident cards by their code (GB 3304 order for 1 to
 * 56, without the suffix meaning "nationality"), and the further codes 59,
 * 60, 97 and 98. */
#include <string>
#include <vector>

#include "IdCardTables.h"
#include "TextCodec.h"

namespace {

const char* const kNames[kNationCodes] = {
    "",       "汉",     "蒙古",   "回",     "藏",     "维吾尔", "苗",     "彝",     "壮",     "布依",
    "朝鲜",   "满",     "侗",     "瑶",     "白",     "土家",   "哈尼",   "哈萨克", "傣",     "黎",
    "傈僳",   "佤",     "畲",     "高山",   "拉祜",   "水",     "东乡",   "纳西",   "景颇",   "柯尔克孜",
    "土",     "达斡尔", "仫佬",   "羌",     "布朗",   "撒拉",   "毛南",   "仡佬",   "锡伯",   "阿昌",
    "普米",   "塔吉克", "怒",     "乌孜别克", "俄罗斯", "鄂温克", "德昂",  "保安",   "裕固",   "京",
    "塔塔尔", "独龙",   "鄂伦春", "赫哲",   "门巴",   "珞巴",   "基诺",   "",       "",       "穿青人",
    "亻革家人", "",     "",       "",       "",       "",       "",       "",       "",       "",
    "",       "",       "",       "",       "",       "",       "",       "",       "",       "",
    "",       "",       "",       "",       "",       "",       "",       "",       "",       "",
    "",       "",       "",       "",       "",       "",       "",       "其他",   "外国血统", "",
};

}  // namespace

const char* NationName(int code) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> gb;
        for (const char* name : kNames) gb.push_back(Gb18030(name));
        return gb;
    }();
    return code >= 0 && code < kNationCodes ? names[size_t(code)].c_str() : "";
}
