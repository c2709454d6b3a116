/* The nation and sex texts of the card parsers, in GBK, and the country
 * table for callers. */
#include "CardTextTables.h"
#include "Exports.h"
#include "FqxRarod.h"

extern "C" {

/* Entry 0 and 57 "unknown", 1 to 56 the nations in the numbering of GB 3304. */
const char* const Nation[58] = {
    "\xCE\xB4\xD6\xAA",  // 0 未知
    "\xBA\xBA",  // 1 汉
    "\xC3\xC9\xB9\xC5",  // 2 蒙古
    "\xBB\xD8",  // 3 回
    "\xB2\xD8",  // 4 藏
    "\xCE\xAC\xCE\xE1\xB6\xFB",  // 5 维吾尔
    "\xC3\xE7",  // 6 苗
    "\xD2\xCD",  // 7 彝
    "\xD7\xB3",  // 8 壮
    "\xB2\xBC\xD2\xC0",  // 9 布依
    "\xB3\xAF\xCF\xCA",  // 10 朝鲜
    "\xC2\xFA",  // 11 满
    "\xB6\xB1",  // 12 侗
    "\xD1\xFE",  // 13 瑶
    "\xB0\xD7",  // 14 白
    "\xCD\xC1\xBC\xD2",  // 15 土家
    "\xB9\xFE\xC4\xE1",  // 16 哈尼
    "\xB9\xFE\xC8\xF8\xBF\xCB",  // 17 哈萨克
    "\xB4\xF6",  // 18 傣
    "\xC0\xE8",  // 19 黎
    "\xC0\xFC\xCB\xDB",  // 20 傈僳
    "\xD8\xF4",  // 21 佤
    "\xEE\xB4",  // 22 畲
    "\xB8\xDF\xC9\xBD",  // 23 高山
    "\xC0\xAD\xEC\xEF",  // 24 拉祜
    "\xCB\xAE",  // 25 水
    "\xB6\xAB\xCF\xE7",  // 26 东乡
    "\xC4\xC9\xCE\xF7",  // 27 纳西
    "\xBE\xB0\xC6\xC4",  // 28 景颇
    "\xBF\xC2\xB6\xFB\xBF\xCB\xD7\xCE",  // 29 柯尔克孜
    "\xCD\xC1",  // 30 土
    "\xB4\xEF\xCE\xD3\xB6\xFB",  // 31 达斡尔
    "\xD8\xEF\xC0\xD0",  // 32 仫佬
    "\xC7\xBC",  // 33 羌
    "\xB2\xBC\xC0\xCA",  // 34 布朗
    "\xC8\xF6\xC0\xAD",  // 35 撒拉
    "\xC3\xAB\xC4\xD1",  // 36 毛难
    "\xD8\xEE\xC0\xD0",  // 37 仡佬
    "\xCE\xFD\xB2\xAE",  // 38 锡伯
    "\xB0\xA2\xB2\xFD",  // 39 阿昌
    "\xC6\xD5\xC3\xD7",  // 40 普米
    "\xCB\xFE\xBC\xAA\xBF\xCB",  // 41 塔吉克
    "\xC5\xAD",  // 42 怒
    "\xCE\xDA\xD7\xCE\xB1\xF0\xBF\xCB",  // 43 乌孜别克
    "\xB6\xED\xC2\xDE\xCB\xB9",  // 44 俄罗斯
    "\xB6\xF5\xCE\xC2\xBF\xCB",  // 45 鄂温克
    "\xB5\xC2\xB0\xBA",  // 46 德昂
    "\xB1\xA3\xB0\xB2",  // 47 保安
    "\xD4\xA3\xB9\xCC",  // 48 裕固
    "\xBE\xA9",  // 49 京
    "\xCB\xFE\xCB\xFE\xB6\xFB",  // 50 塔塔尔
    "\xB6\xC0\xC1\xFA",  // 51 独龙
    "\xB6\xF5\xC2\xD7\xB4\xBA",  // 52 鄂伦春
    "\xBA\xD5\xD5\xDC",  // 53 赫哲
    "\xC3\xC5\xB0\xCD",  // 54 门巴
    "\xE7\xF3\xB0\xCD",  // 55 珞巴
    "\xBB\xF9\xC5\xB5",  // 56 基诺
    "\xCE\xB4\xD6\xAA",  // 57 未知
};

const char* const Nation1[7] = {
    "\xC3\xA2\xC8\xCB",  // 芒人
    "\xC4\xA6\xCB\xF3\xC8\xCB",  // 摩梭人
    "\xB8\xEF\xBC\xD2\xC8\xCB",  // 革家人
    "\xB4\xA9\xC7\xE0\xC8\xCB",  // 穿青人
    "\xC8\xEB\xBC\xAE",  // 入籍
    "\xC6\xE4\xCB\xFB",  // 其他
    "\xCD\xE2\xB9\xFA\xD1\xAA\xCD\xB3",  // 外国血统
};

/* The countries and territories of GB/T 2659-2000. */
const struct GuoJiPair GuoJiPairs[239] = {
#include "CountryTable.inc"
};

}  // extern "C"

namespace fqx {

const char* const kSexUnknown = "\xCE\xB4\xD6\xAA";  // 未知
const char* const kSexMale = "\xC4\xD0";  // 男
const char* const kSexFemale = "\xC5\xAE";  // 女
const char* const kSexUnstated = "\xCE\xB4\xC3\xF7";  // 未明

}  // namespace fqx
