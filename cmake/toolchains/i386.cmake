# 32-bit x86 Linux with Debian's crossbuild-essential-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXO_CROSS_PREFIX i686-linux-gnu)
set(VEXO_CROSS_TRIPLET i386-linux-gnu)
set(VEXO_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
