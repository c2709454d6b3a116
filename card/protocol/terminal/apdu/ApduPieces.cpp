#include "ApduPieces.h"

#include <algorithm>

int AddApduPiece(const unsigned char* piece, long count, std::vector<unsigned char>& reply, long capacity) {
    if (count <= 0 || std::all_of(piece, piece + count, [](unsigned char b) { return b == 0; })) return 0;
    long keep;
    bool final = true;
    if (count >= 2 && piece[count - 2] == 0x61) {
        keep = count - 2;
        final = false;
    } else {
        // Skip the zero padding behind the status word back to its 90.
        long i = count - 2;
        while (i >= 0 && piece[i] == 0) --i;
        if (i < 0 || piece[i] != 0x90) return -9;
        keep = i + 2;
    }
    if ((long)reply.size() + keep > capacity) return -1;
    reply.insert(reply.end(), piece, piece + keep);
    return final ? 1 : 0;
}

int AddApduRead(const unsigned char* read, long count, ApduReply& reply, long capacity) {
    long size = reply.pieceSize;
    while (size > 0 && count > size && read[size - 2] == 0x61) {
        int state = AddApduPiece(read, size, reply.data, capacity);
        if (state != 0) return state;
        read += size;
        count -= size;
    }
    bool intermediate = count >= 2 && read[count - 2] == 0x61;
    int state = AddApduPiece(read, count, reply.data, capacity);
    if (state == 0 && intermediate && reply.pieceSize == 0) reply.pieceSize = count;
    return state;
}
