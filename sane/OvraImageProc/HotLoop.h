/* Whole-page loops get an AVX2 build beside the baseline one, chosen at load
 * time by the processor; both give the same bytes. Not under ThreadSanitizer:
 * the loader runs the chooser before the sanitizer's run-time is ready. */
#ifndef VEXO_SANE_HOTLOOP_H
#define VEXO_SANE_HOTLOOP_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define OVR_HOT __attribute__((target_clones("avx2", "default")))
#else
#define OVR_HOT
#endif

#endif
