# aarch64 (arm64) Linux with Debian's crossbuild-essential-arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VEXO_CROSS_PREFIX aarch64-linux-gnu)
set(VEXO_CROSS_TRIPLET aarch64-linux-gnu)
set(VEXO_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
