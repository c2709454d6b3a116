/* 2-D buffers of the decoder: one zero-filled block with a row table, and the
 * failure signal of a decode. */
#ifndef WELKOR_BUFFERS_H
#define WELKOR_BUFFERS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Build.h"

WELKOR_NS_BEGIN

/* Thrown by a stage when the stream is outside the format's limits; the
 * pipeline turns it into a failed decode. */
struct DecodeFailure {};

[[noreturn]] inline void Fail() { throw DecodeFailure{}; }

/* width x height elements of T, rows contiguous, zero-filled. */
template <typename T>
class Buf2D {
public:
    Buf2D() = default;
    Buf2D(int width, int height) { MallocBuf(width, height); }
    Buf2D(const Buf2D& other) { *this = other; }
    Buf2D& operator=(const Buf2D& other) {
        if (this != &other) {
            Reshape(other.width_, other.height_);
            data_ = other.data_;
        }
        return *this;
    }
    Buf2D(Buf2D&&) = default;
    Buf2D& operator=(Buf2D&&) = default;
    void MallocBuf(int width, int height) {
        Reshape(width, height);
        Fill(T{});
    }
    /* Sizes the buffer without clearing it, for one that is written whole
     * before it is read: memory kept from earlier use holds old values. */
    void Reshape(int width, int height) {
        width_ = width;
        height_ = height;
        data_.resize(static_cast<size_t>(width) * height);
        rows_.resize(height);
        for (int i = 0; i < height; ++i) rows_[i] = data_.data() + static_cast<size_t>(i) * width;
    }
    void FreeBuf() {
        data_.clear();
        rows_.clear();
        width_ = height_ = 0;
    }
    void Fill(T value) { std::fill(data_.begin(), data_.end(), value); }
    T** rows() { return rows_.data(); }
    T* operator[](int row) { return rows_[row]; }
    const T* operator[](int row) const { return rows_[row]; }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<T> data_;
    std::vector<T*> rows_;
};

/* Fills a byte map (InitCodeBuf). */
inline void InitCodeBuf(int width, int height, uint8_t** map, uint8_t value) {
    for (int r = 0; r < height; ++r) std::fill(map[r], map[r] + width, value);
}

WELKOR_NS_END

#endif
