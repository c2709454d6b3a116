# Shared part of the cross toolchains: Debian's cross compilers
# VEXO_CROSS_PREFIX-gcc/g++ (with their own folder /usr/VEXO_CROSS_PREFIX), the
# target's libraries from the multiarch folders of VEXO_CROSS_TRIPLET
# (/usr/lib/<triplet>, /usr/include/<triplet>), the target's pkg-config files
# only, and qemu-user to run the target's programs (tests, build-time tools).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VEXO_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VEXO_CROSS_PREFIX}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VEXO_CROSS_TRIPLET})

# Headers and libraries come from the multiarch folders of the host's root and
# from the cross toolchain's own folder; programs come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VEXO_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# cmake/cross/pkgconfig stands in for target -dev packages that are not
# multiarch (it names the target's run-time library).
set(ENV{PKG_CONFIG_LIBDIR}
    /usr/lib/${VEXO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig:${CMAKE_CURRENT_LIST_DIR}/../cross/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Debian's OpenCV keeps its CMake package files in libopencv-dev, which is not
# co-installable across architectures; the module packages are. The cross
# builds import the modules through cmake/cross when the target's own package
# files are absent.
if(NOT EXISTS /usr/lib/${VEXO_CROSS_TRIPLET}/cmake/opencv4/OpenCVConfig.cmake)
  set(OpenCV_DIR ${CMAKE_CURRENT_LIST_DIR}/../cross CACHE PATH "OpenCV package of the target")
endif()

# The loader and libc must come from one glibc build. With the target's libc
# installed through multiarch, its loader sits at the host's root, where the
# programs name it, and the loader finds the multiarch libraries; otherwise
# both come from the cross toolchain's folder (-L).
find_program(VEXO_QEMU ${VEXO_QEMU_NAME} REQUIRED)
if(EXISTS /lib/${VEXO_CROSS_TRIPLET}/libc.so.6)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXO_QEMU})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXO_QEMU} -L /usr/${VEXO_CROSS_PREFIX})
endif()
