/* The frame of the driver's test clients. A client runs under the USB bridge,
 *   CLIENT OUT_FILE STEP [ARG...] ...
 * takes its steps and their arguments from the command line in order and
 * writes one line (or a few) per step to OUT_FILE, then "end". Values are
 * words: numbers in decimal, bytes in hex, "-" for an empty value. */
#ifndef OVRLLD_TESTS_CLIENTSTEPS_H
#define OVRLLD_TESTS_CLIENTSTEPS_H

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HexText.h"

namespace ovrlld_test {

/* Hex of the bytes, "-" for none. */
inline std::string Field(const void* data, size_t n) { return n ? vexo_emu::Hex(data, n) : "-"; }

/* The text up to its terminator within n bytes, "-" when empty. */
inline std::string Text(const void* s, size_t n) {
    std::string t(static_cast<const char*>(s), strnlen(static_cast<const char*>(s), n));
    return t.empty() ? "-" : t;
}

/* Test data of n bytes whose period (251) does not divide the transfer
 * pieces, so that a piece out of place shows. */
inline std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i % 251);
    return v;
}

/* The words of the command line after the output file, taken in order. */
class StepArgs {
public:
    StepArgs(int argc, char** argv) : argc_(argc), argv_(argv) {}
    bool More() const { return next_ < argc_; }
    std::string Word() { return next_ < argc_ ? argv_[next_++] : ""; }
    unsigned long Num(int base = 0) { return std::strtoul(Word().c_str(), nullptr, base); }
    std::vector<uint8_t> Data() { return vexo_emu::Bytes(Word()); }
    /* The next word without taking it ("" at the end). */
    std::string Peek() const { return next_ < argc_ ? argv_[next_] : ""; }
    /* The next word begins with a digit (an optional number follows). */
    bool NumberNext() const { return std::isdigit(static_cast<unsigned char>(Peek().c_str()[0])) != 0; }

private:
    int argc_;
    char** argv_;
    int next_ = 2;
};

class StepOutput {
public:
    explicit StepOutput(FILE* file) : file_(file) {}
    void Line(const std::string& text) const {
        std::fprintf(file_, "%s\n", text.c_str());
        std::fflush(file_);
    }

private:
    FILE* file_;
};

/* What a step tells the frame: go on, or end the run with an exit code. */
constexpr int kNextStep = 0;
constexpr int kUnknownStep = -1;

/* Runs step(name, args, out) for each step; it returns kNextStep, an exit
 * code, or kUnknownStep (the frame writes "NAME unknown" and exits with 2).
 * finish() runs after the last step, before the "end" line. */
template <class Step, class Finish>
int RunSteps(int argc, char** argv, Step&& step, Finish&& finish) {
    if (argc < 2) return 2;
    FILE* file = std::fopen(argv[1], "w");
    if (!file) return 2;
    const StepOutput out(file);
    StepArgs args(argc, argv);
    while (args.More()) {
        const std::string name = args.Word();
        const int rc = step(name, args, out);
        if (rc == kUnknownStep) out.Line(name + " unknown");
        if (rc != kNextStep) return rc == kUnknownStep ? 2 : rc;
    }
    finish();
    out.Line("end");
    std::fclose(file);
    return 0;
}

template <class Step>
int RunSteps(int argc, char** argv, Step&& step) {
    return RunSteps(argc, argv, step, [] {});
}

}  // namespace ovrlld_test

#endif
