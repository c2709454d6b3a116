# 64-bit little-endian MIPS Linux (n64 ABI) with Debian's
# crossbuild-essential-mips64el.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(VEXO_CROSS_PREFIX mips64el-linux-gnuabi64)
set(VEXO_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(VEXO_QEMU_NAME qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
