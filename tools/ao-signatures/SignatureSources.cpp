/*
 * Holds two constant tables: five script plans, each with its characters, named fonts and some
 * numbers, and eight rows of figures. The tables are linked by value alone: the name and code
 * point of every row both occur in one plan, so an edit to one table can leave the other behind.
 * Each accessor builds its table on the first call and returns the same object from then on.
 */
#include "SignatureSources.h"

namespace aotools {

// In plans 1 to 4 the two numbers after the string equal its length, 43 for plan 1, so adding a
// character breaks that match unless they change too. A name used in two plans, such as Magazine
// in 0 and 1, has the same font and number in both. Some names differ only in the case of a
// letter, so compare them exactly.
const std::vector<ScriptPlan>& ScriptPlans() {
    static const std::vector<ScriptPlan> plans = {
        {0,
         U"丁期中书銀要用页亻扌辶的是了人我在有他这大来上国个到说们为子和你地出道也时年得就那下以生会自着去之过家学对可她"
         U"里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十主行方又如前所本见经头面公同三已老从动两长知民样现分将"
         U"外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第"
         U"门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师比住员",
         11, 102,
         {{"BankLike", "noto-sans-sc-bold", 64}, {"BankLike-2", "noto-sans-sc-bold", 0},
          {"BankLike2", "noto-sans-sc", 0}, {"BankLike2-2", "noto-sans-sc", 32}, {"Bkai", "ukai", 0},
          {"Bkai2", "ukai-tw", 0}, {"Bkai3", "ukai", 32}, {"Bkai4", "ukai-tw", 32}, {"Bkai5", "ukai", 48},
          {"ClassicBoldSim", "noto-serif-sc-bold", 0}, {"ClientRequest", "noto-serif-sc", 0},
          {"ClientRequest2", "noto-serif-jp", 32}, {"ClientRequest3", "noto-serif-sc", 32},
          {"ClientRequest4", "noto-serif-tc", 0}, {"ClientRequest5", "noto-serif-sc-bold", 32},
          {"FangSong", "uming", 48}, {"Magazine", "noto-sans-jp", 32}, {"Magazine2", "noto-sans-tc", 0},
          {"MSJhbd", "noto-sans-tc-bold", 0}, {"MSJhbd2", "noto-sans-tc-bold", 32}, {"MSJhbd3", "noto-sans-tc", 32},
          {"MSJhbd4", "noto-sans-tc-bold", 64}, {"MSJhbd5", "noto-sans-jp-bold", 0}, {"NewMingLiU", "uming-tw", 0},
          {"NewMingLiU2", "uming-tw", 32}, {"NewMingLiU3", "noto-serif-tc", 32}, {"NewMingLiU4", "uming", 0},
          {"NewMingLiU5", "uming", 32}, {"NSimSun", "uming", 16}, {"PMincho2", "ipa-mincho", 0},
          {"SimSun", "noto-serif-sc", 16}, {"TestTeam", "uming", 8}, {"TestTeam2", "wqy-zenhei", 0}},
         {171, 30, 45, 4, 7, 1, 2, 1}},
        {1,
         U"あいうおかきくけこさしすたちつてとなにのはまもらるアイウオカクケコサシスタトナﾄｱｶ人", 43, 43,
         {{"MSGothic", "ipa-gothic", 0}, {"PGothic", "ipa-pgothic", 0}, {"PGothic2", "noto-sans-jp", 0},
          {"PGothic3", "noto-sans-jp-bold", 0}, {"PGothic4", "ipa-pgothic", 32}, {"PGothic?", "wqy-zenhei", 0},
          {"PMincho", "ipa-pmincho", 0}, {"PMincho2", "ipa-mincho", 0}, {"PMincho3", "noto-serif-jp", 0},
          {"PMincho4", "ipa-pmincho", 32}, {"Magazine", "noto-sans-jp", 32}, {"TestTeam", "uming", 8},
          {"ClientRequest2", "noto-serif-jp", 32}},
         {86, 26, 2}},
        {2, U"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅎ가거고구기나다도며호한국대학교사람시간생각문제회경정는을에의", 40, 40,
         {{"batangche", "un-batang", 0}, {"batangche2", "un-batang", 32}, {"batangche3", "un-batang-bold", 0},
          {"batangche4", "noto-serif-kr", 0}, {"btangche2", "nanum-myeongjo", 0}, {"btangche3", "nanum-myeongjo", 32},
          {"btangche4", "nanum-myeongjo-bold", 0}, {"btangche5", "noto-serif-kr", 32},
          {"btangche6", "un-batang-bold", 32}, {"btangche7", "nanum-myeongjo-bold", 32},
          {"btangche8", "un-batang", 48}, {"btangche9", "nanum-myeongjo", 48}, {"gulimche", "un-dotum", 0},
          {"gulimche2", "nanum-gothic", 0}, {"gulimche3", "nanum-gothic-bold", 0}, {"gulimche4", "noto-sans-kr", 0},
          {"gungsuhche", "un-gungseo", 0}, {"gungsuhche2", "un-gungseo", 32}, {"gungsuhche3", "un-graphic", 0}},
         {113, 32, 8}},
        {3, U"ABCDEFGJKLMNPRTUVWabcdefghjkmnrtuvwyz", 37, 37,
         {{"Arial", "sans", 0}, {"ArialBlack", "sans-bold", 64}, {"TimesNewRoman", "serif", 0},
          {"Impact", "dejavu-condensed-bold", 48}, {"LTUnivers420Con", "sans-narrow", 0},
          {"MSSansSerif", "dejavu-sans", 0}, {"sans", "noto-sans-sc", 0}, {"sans2", "wqy-zenhei", 0},
          {"sans3", "nanum-gothic", 0}, {"sans4", "un-dotum", 0}, {"itau", "sans", 32}, {"itau2", "serif", 32},
          {"santander", "dejavu-condensed-bold", 0}, {"CalibriBold", "dejavu-sans-bold", 0},
          {"Santander", "sans-bold", 0}, {"Santander2", "sans-narrow-bold", 0}, {"santander2", "serif-bold", 0},
          {"manual", "mono", 0}, {"Newspaper", "dejavu-serif", 0}, {"Newspaper1", "noto-serif-sc", 0},
          {"Bank", "ipa-gothic", 0}, {"BankLike3", "nanum-myeongjo", 0}, {"BankLike4", "un-batang", 0},
          {"BankLike5", "ipa-mincho", 0}, {"BankLike6", "nanum-barun", 0}, {"BankLike7", "mono", 48}},
         {121, 50, 10}},
        {4, U"2345", 4, 4,
         {{"bradesco", "sans-bold", 0}, {"bradesco2", "serif-bold", 0}, {"BRB", "dejavu-sans", 0},
          {"BRB2", "sans-narrow-bold", 0}, {"itauUniclass", "dejavu-serif", 0}, {"itau", "sans", 32},
          {"itau2", "serif", 32}, {"santander", "dejavu-condensed-bold", 0}, {"CalibriBold", "dejavu-sans-bold", 0}},
         {17, 4}},
    };
    // The reference stays valid until static objects are destroyed at exit, so callers need no
    // copy of their own.
    return plans;
}

// Rows stand in rising order of their leading number, which runs through the plans backwards, from
// plan 4 to plan 0. The hexadecimal value is a code point as the plans' UTF-32 strings hold it:
// 0x0034 is the digit 4 from plan 4.
const std::vector<FixedRow>& FixedRows() {
    // The leading numbers agree with the closing lists of the plans. Those lists add up to 21 for
    // plan 4, 181 for plan 3, 153 for plan 2 and 114 for plan 1, so the running totals are 21,
    // 202, 355 and 469. Each total is the leading number of the first row here that belongs to the
    // next plan: 21 + 181 = 202 is the plan 2 row. Changing a number in one of those lists upsets
    // this agreement.
    static const std::vector<FixedRow> rows = {
        {0, "bradesco", 0x0034, 1, 1, 112209.28638, 739, 5769, 11153, 10000000},
        {4, "bradesco", 0x0032, 0, 1, 66704.451009, 670, 4846, 9769, 2498},
        {21, "Arial", 0x0042, 2, 1, 22575.381587, 412, 4982, 9973, 60723},
        {31, "Arial", 0x0061, 1, 0, 64321.54688, 728, 6000, 11500, 1861},
        {202, "batangche", 0xBA70, 2, 1, 408976.590587, 1559, 5375, 10562, 892},
        {355, "PGothic", 0x3042, 2, 0, 170484.03689, 1048, 6024, 11536, 10000000},
        {469, "BankLike", 0x671F, 7, 1, 169000.40624, 1075, 7444, 13666, 10000000},
        {559, "BankLike2", 0x4E01, 0, 0, 187478.98857, 936, 6538, 12307, 1105},
    };
    return rows;
}

}  // namespace aotools
