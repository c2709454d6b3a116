/* The engine object, the choice of its tables by card version, and the
 * parsing and checking of requests against the tables. */
#include <cstdlib>
#include <cstring>

#include "SSSE.h"
#include "TextCodec.h"

SSSE s;

namespace {

const char kParameterError[] = "（发给动态库的）命令参数错";
const char kNotInLayout[] = "此卡文件结构中无传入的文件名或数据项";

void Fail(char* message, const char* utf8) {
    const std::string text = Gb18030(utf8);
    std::memcpy(message, text.c_str(), text.size() + 1);
}

}  // namespace

std::string KeyOf(const std::string& text) { return text.substr(0, text.find(':')); }

int NumberOf(const std::string& text) {
    const size_t colon = text.find(':');
    return colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
}

SSSE::SSSE() { LoadVersion('2'); }

void SSSE::LoadVersion(char major) {
    switch (major) {
    case '1': init_file_info_map_1(file_info_map); break;
    case '2': init_file_info_map_2(file_info_map); break;
    case '3': init_file_info_map_3(file_info_map); break;
    default: return;
    }
    if (major == '1') {
        init_record_map_1(record_map);
        init_btlv_map_1(btlv_map);
        init_money_map_1(money_map);
    } else {
        init_record_map_2(record_map);
        init_btlv_map_2(btlv_map);
        init_money_map_2(money_map);
    }
}

long SSSE::ParaAnalysis_Items(std::string request, std::vector<FileDataItems>& groups) {
    if (request.size() < 3 || request.back() != '$') return -1;
    groups.clear();
    int state = 1;
    std::string file, item;
    for (size_t i = 0; i < request.size(); ++i) {
        const unsigned char b = (unsigned char)request[i];
        if (state == 1) {
            if (b == '|' || b == '$') {
                groups.push_back(FileDataItems{file, {}});
                if (b == '|') state = 2;
                else file.clear();
            } else {
                file += char(b);
            }
            continue;
        }
        if (b == '|') {
            groups.back().items.push_back(item);
            item.clear();
        } else if (b == '$') {
            if (request[i - 1] != '|') return -1;
            file.clear();
            state = 1;
        } else {
            item += char(b);
            if (b >= 0x81 && b != 0xFF && i + 1 < request.size()) {
                const unsigned char c = (unsigned char)request[i + 1];
                if (c >= 0x40 && c != 0xFF && c != 0x7F) {
                    item += char(c);
                    ++i;
                }
            }
        }
    }
    return 0;
}

long SSSE::ParaAnalysis_BTLV(std::string value, std::vector<std::vector<std::string>>& records) {
    std::string accumulator;
    std::vector<std::string> record;
    for (char b : value) {
        if (b == '^') {
            record.push_back(accumulator);
            accumulator.clear();
        } else if (b == '/') {
            if (!accumulator.empty()) record.push_back(accumulator);
            records.push_back(record);
            accumulator.clear();
            record.clear();
        } else {
            accumulator += b;
        }
    }
    if (!accumulator.empty()) record.push_back(accumulator);
    if (!record.empty()) records.push_back(record);
    return 0;
}

long SSSE::CheckPara(int auth_kind, const char* request, char* message, bool& needsPsam) {
    needsPsam = false;
    std::vector<FileDataItems> groups;
    if (ParaAnalysis_Items(request ? request : "", groups) != 0) {
        Fail(message, kParameterError);
        return -14;
    }
    for (const FileDataItems& g : groups) {
        const auto file = file_info_map.find(KeyOf(g.file));
        if (file == file_info_map.end()) {
            Fail(message, kNotInLayout);
            return -25;
        }
        const FILE_INFO& f = file->second;
        if (auth_kind != 0 && (f.read_mode == 2 || f.read_mode == 4 || (f.read_mode == 3 && auth_kind == 2)))
            needsPsam = true;
        if (f.type > 1) continue;
        for (const std::string& item : g.items) {
            const auto row = record_map.find(KeyOf(item));
            if (row == record_map.end()) {
                Fail(message, kNotInLayout);
                return -25;
            }
            if (row->second.type == 3 && NumberOf(item) == 0) {
                Fail(message, kParameterError);
                return -14;
            }
        }
    }
    return 0;
}

long SSSE::CheckPara(const char* request, char* message) {
    bool unused = false;
    return CheckPara(0, request, message, unused);
}
