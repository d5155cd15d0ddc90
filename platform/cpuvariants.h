#pragma once

// Marks a loop-heavy function to be built twice, plain and for AVX2, with
// the loader picking by processor. AVX2 alone brings no fused multiply-add,
// so both run the same arithmetic and give the same bits. Only where the
// loader can pick (GCC or Clang, x86-64 Linux), and not under ThreadSanitizer, whose
// runtime is not up yet when the loader picks.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define SONVERA_AVX2_VARIANT __attribute__((target_clones("avx2", "default")))
#else
#define SONVERA_AVX2_VARIANT
#endif
