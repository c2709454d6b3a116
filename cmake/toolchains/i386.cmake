# 32-bit x86 Linux with Debian's crossbuild-essential-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXO_CROSS_PREFIX i686-linux-gnu)
set(VEXO_CROSS_TRIPLET i386-linux-gnu)
set(VEXO_QEMU_NAME qemu-i386)
# SSE2 arithmetic in place of the x87 unit: x87 keeps intermediates in 80 bits,
# so a double product such as 0.35 x 300000000 truncates to 104999999 where
# every other target gets 105000000. SSE2 computes in double as they do.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# An x86-64 kernel runs i386 programs itself; the target's loader answering
# shows it does, and then the tests need no emulator.
set(VEXO_CROSS_NATIVE_PROBE /lib/ld-linux.so.2 --version)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
