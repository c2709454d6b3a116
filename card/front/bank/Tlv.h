/* BER-TLV as card answers carry it: a tag of one byte, or two when the low
 * five bits of the first are all set; the length in one to four octets (00
 * empty, 01 to 80 the length itself, 81 to 83 followed by one to three
 * length bytes, 84 and above invalid); the value. In strict mode (1) an
 * element that does not parse fails the whole buffer, in lenient mode (0)
 * the walk keeps the elements before it. Parsing never copies: slices point
 * into the caller's buffer. */
#ifndef CARDEON_TLV_H
#define CARDEON_TLV_H

extern "C" {

typedef struct {
    int size;
    unsigned char* data;
} _Bytes;

typedef struct {
    _Bytes tag;
    _Bytes val;
} _TlvData;

/* Consecutive top-level elements; -1 in strict mode at a bad element. */
int count_tlv_substring(unsigned char* buf, int size, int mode);
/* The top-level elements in a newly allocated list (free it with free);
 * the count, -1 counting failed, -2 no memory, -3 the second pass failed. */
int unpack_tlv_data(_TlvData** list, unsigned char* buf, int size, int mode);
/* The value of the first top-level element with the tag (its bytes as a
 * text) copied to out: its size, or -1. */
int parse_tlv_data(unsigned char* out, const char* tag, unsigned char* buf, int size);
/* The value of tag inside the templates of path (one-byte tags, outermost
 * first): its size; -1 a template is missing, -2 one is empty, -3 the tag is
 * missing in the innermost. */
int parse_tlv_data_tmplt(unsigned char* out, const char* tag, const char* path, unsigned char* buf, int size);
/* Tag, shortest length octets, value: the bytes written; -1 a tag of the
 * wrong size or form, -2 a length of 16,777,216 or more. */
int pack_tlv_data(unsigned char* out, const char* tag, const unsigned char* value, int len);
/* Depth-first search for tag: the first match is kept, except that a later
 * match at the outermost level replaces one found inside an earlier element.
 * *outLen is -1 on the way in and the value size on the way out; out must
 * hold len bytes. Returns the size for an outermost match, 0 otherwise; -3
 * for a buffer of fewer than 3 bytes, -2 when it holds no element, -1 when a
 * value was found already. */
int Krwl_R7q_GetTagValue(unsigned char* buf, int len, const char* tag, unsigned char* out, int* outLen, int mode);
/* Trace hook of the toolkit; writes nothing. */
void Krwl_TLV_debugWriteLog(const char* format, const void* value, int len);
}

/* The same search with the tag given as bytes (a tag may hold a zero byte). */
int FindTag(unsigned char* buf, int len, const unsigned char* tag, int tagSize, unsigned char* out, int* outLen,
            int mode);

#endif
