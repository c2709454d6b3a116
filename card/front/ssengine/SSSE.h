/* The social-security card engine: the layout of the card's files, data
 * items, record groups and amounts for the three card-specification versions
 * (four tables, reloaded per card), the parsing and checking of requests,
 * and the read, write and purchase operations over the driver's command
 * layer.
 *
 * Requests name files and items: "DF01EF05|01|02|$DF04EF08:3|$" (a file
 * text, "|", items each closed by "|", "$"); a ":n" behind a file or item is
 * a record number. Values of record groups and record files are written
 * "a^b^/c^d^" ("^" closes a value, "/" a record). */
#ifndef CARDEON_SSSE_H
#define CARDEON_SSSE_H

#include <map>
#include <string>
#include <vector>

/* A card file: where it lies (DF 0 = the application itself), how its
 * contents are addressed (0, 1: named data items; 2, 3: as a whole or by
 * record number) and what guards reading and writing it. */
struct FILE_INFO {
    std::string name;
    unsigned char df = 0, ef = 0, type = 0;
    unsigned char read_mode = 0;  // 0 free, 1 PIN, 2 external authentication, 3 as asked, 4 both
    unsigned char read_key_id = 0, read_psam_usage = 0, read_psam_index = 0;
    std::string read_hsm_key;
    unsigned char write_mode = 0;  // 255 never; 2 or 4 external authentication
    unsigned char write_key_id = 0, write_psam_usage = 0, write_psam_index = 0;
    std::string write_hsm_key;
};

/* A data item, record group, record file or transparent file: its coding
 * (0 text, 1 compressed numeric, 2 binary or transparent file, 3 record
 * group, 4 fixed-layout record file, 9 the whole record file) and length. */
struct record_struct {
    std::string name;
    unsigned char type = 0, len = 0;
};

/* The records of a group or a record file and the items of one record. */
struct b_tlv {
    std::string name;
    unsigned char record_offset = 0, record_count = 0, item_count = 0;
    std::string items[10];
};

/* One file of a request and the items asked of it. */
struct FileDataItems {
    std::string file;
    std::vector<std::string> items;
};

class SSSE {
public:
    SSSE();

    std::map<std::string, record_struct> record_map;
    std::map<std::string, b_tlv> btlv_map;
    std::map<std::string, FILE_INFO> file_info_map;
    std::map<std::string, unsigned char> money_map;

    void init_file_info_map_1(std::map<std::string, FILE_INFO>& map);
    void init_file_info_map_2(std::map<std::string, FILE_INFO>& map);
    void init_file_info_map_3(std::map<std::string, FILE_INFO>& map);
    void init_record_map_1(std::map<std::string, record_struct>& map);
    void init_record_map_2(std::map<std::string, record_struct>& map);
    void init_btlv_map_1(std::map<std::string, b_tlv>& map);
    void init_btlv_map_2(std::map<std::string, b_tlv>& map);
    void init_money_map_1(std::map<std::string, unsigned char>& map);
    void init_money_map_2(std::map<std::string, unsigned char>& map);
    /* The four tables of a card version by its first character ('1', '2',
     * '3'); any other character leaves them as they are. */
    void LoadVersion(char major);

    /* 0, or -1 on a syntax error (groups before it are kept). */
    long ParaAnalysis_Items(std::string request, std::vector<FileDataItems>& groups);
    /* Appends the records of a value text; always 0. */
    long ParaAnalysis_BTLV(std::string value, std::vector<std::vector<std::string>>& records);
    /* 0, -14 or -25 (the text in message, at most 37 bytes with its
     * terminator); needsPsam: a requested file needs external
     * authentication with the PSAM (auth_kind 1 PIN, 2 PSAM). */
    long CheckPara(int auth_kind, const char* request, char* message, bool& needsPsam);
    long CheckPara(const char* request, char* message);

    /* One named thing of the selected file as text; -111 with the refusing
     * status word in out[0..1], -3 for a type the engine does not know. out
     * holds 8,193 bytes. */
    long ReadAllType(const std::string& name, unsigned char len, unsigned char type, unsigned char record,
                     long* reply_len, unsigned char* out);
    /* Writes a value text; -14 when it cannot be converted, -111 with the
     * card's reply in reply (512 bytes) when refused, -3 for another type. */
    long WriteAllType(const std::string& name, unsigned char len, unsigned char type, unsigned char record,
                      const std::string& value, long* reply_len, unsigned char* reply);

    /* The sessions and the purchase; 0, or a negative code with its text in
     * message. out receives the answer. */
    long ssse_read(int atr_len, const unsigned char* atr, int card_type, int auth_kind, const char* request,
                   std::string& out, std::string& message);
    long ssse_write(int atr_len, const unsigned char* atr, const char* request, const char* values,
                    std::string& message);
    long ssse_purchase(int atr_len, const unsigned char* atr, const char* amount1, const char* amount2,
                       const char* amount3, const char* date_time, std::string& out, std::string& message);
};

/* The one engine of the front library. */
extern SSSE s;

/* The key of a request text (before the first ":") and its record number
 * (atoi of the rest, 0 without ":"). */
std::string KeyOf(const std::string& text);
int NumberOf(const std::string& text);

/* A debit that the card made while the PSAM refused its MAC2: the purse is
 * charged and the answer (counter and TAC) delivered all the same. */
constexpr long kDebitUnconfirmed = -2205;

#endif
