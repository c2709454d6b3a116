/* Public interface of the ID photo decoder libWelkor: the photo entry point
 * and the library's auxiliary image routines. */
#ifndef WELKOR_H
#define WELKOR_H

#include <cstdint>

#include "TraceTypes.h"

extern "C" {

/* Decodes the 1,024-byte photo message into out (at least 38,556 bytes: 126
 * rows of 102 R, G, B pixels, bottom row first). Mode 498 decodes, 499 also
 * writes "zp.bmp" into the current directory; other modes return 0 and touch
 * nothing. Returns 1 after a decode, -1 when the message cannot be decoded. */
int unpack(char* message, char* out, int mode);

/* Unsharp masking (3 x 3, amount 0.7) of each channel of a 3-byte pixel image. */
void Sharpen(unsigned char* input, unsigned char* output, int width, int height);
/* Unsharp masking of one byte plane given by row tables; size 1 or 3, mode 2
 * stores the result, mode 1 its threshold at 128. */
void UnsharpMasking(int size, double amount, int mode, unsigned char** input, unsigned char** output,
                    int width, int height);
/* Extreme-value sharpening of one byte plane over an odd size x size window;
 * mode 2 falls back to the window mean when it is closer. */
void ExtremeValueSharpen(int size, int mode, unsigned char** input, unsigned char** output, int width,
                         int height);
/* Splits 3-byte pixels into three byte planes (row tables) and joins them. */
int LoadIn(unsigned char*** planes, int width, int height, unsigned char* source);
int SaveOut(unsigned char*** planes, int width, int height, unsigned char* destination);

/* Frees every record of the contour buffer and sets its count to 0. */
void empty_trace(trace_buffer* buffer);
/* tail = the (up to) three characters after the last "." of name. */
void get_file_tail(const char* name, char* tail);
/* result = name without its last "." part, followed by tail. */
void change_file_tail(const char* name, char* result, const char* tail);

}  // extern "C"

/* Contour tracer for byte images: bright objects (above 100) on a dark
 * background (below 10); traced pixels are marked 254. */
class __attribute__((visibility("default"))) CTrace {
public:
    explicit CTrace(trace_buffer* buffer);
    ~CTrace();
    /* Traces the next contour into the current record; 0 when none is left. */
    int Contour(unsigned char* image, int width, int height);
    int BeNoise();
    int BeCircle();
    trace_header* Current() { return &current_; }

private:
    const int* dx_;
    const int* dy_;
    unsigned char* codes_;
    trace_header current_;
    [[maybe_unused]] trace_buffer* buffer_;  /* where the caller collects the traced records */
    int object_threshold_ = 100;
    int background_threshold_ = 10;
    int first_step_ = 0;
    int closed_ = 0;
    int dead_end_ = 0;
    int mark_base_ = 255;
};

#endif
