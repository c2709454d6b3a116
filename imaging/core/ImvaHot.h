/* Whole-page loops get an AVX2 build beside the baseline one, chosen at load
 * time by the processor; both give the same bytes. Not under ThreadSanitizer:
 * the loader runs the chooser before the sanitizer's run-time is ready. */
#ifndef IMVA_HOT_H
#define IMVA_HOT_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define IMVA_HOT __attribute__((target_clones("avx2", "default")))
#else
#define IMVA_HOT
#endif

#endif
