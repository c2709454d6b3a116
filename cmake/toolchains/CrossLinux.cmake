# Shared part of the cross toolchains: Debian's cross compilers
# VEXO_CROSS_PREFIX-gcc/g++ (with their own folder /usr/VEXO_CROSS_PREFIX), the
# target's libraries from the multiarch folders of VEXO_CROSS_TRIPLET
# (/usr/lib/<triplet>, /usr/include/<triplet>), the target's pkg-config files
# only, and qemu-user to run the target's programs (tests, build-time tools).
# A target whose libraries cannot be installed beside the host's (their
# multiarch versions differ) takes them from VEXO_CROSS_ROOT, a folder of the
# target's packages unpacked with dpkg -x (scripts/install-cross). A target
# whose multiarch libraries lack only a few that conflict with the host's
# takes those from VEXO_CROSS_EXTRA_ROOT, unpacked the same way, beside the
# multiarch folders.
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
set(ENV{PKG_CONFIG_PATH} "")
set(_vexo_root_libs "")
if(VEXO_CROSS_ROOT AND NOT EXISTS ${VEXO_CROSS_ROOT}/usr/lib/${VEXO_CROSS_TRIPLET})
  message(FATAL_ERROR "${VEXO_CROSS_ROOT} holds no ${VEXO_CROSS_TRIPLET} libraries: "
                      "scripts/install-cross unpacks them there")
endif()
# The checks' projects (try_compile) read this file again: they keep the root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXO_CROSS_ROOT VEXO_CROSS_EXTRA_ROOT)
if(VEXO_CROSS_ROOT)
  set(_vexo_root_libs ${VEXO_CROSS_ROOT}/usr/lib/${VEXO_CROSS_TRIPLET})
  list(APPEND CMAKE_FIND_ROOT_PATH ${VEXO_CROSS_ROOT})
  # Headers included without a find_package (jpeglib.h and its jconfig.h).
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES
      ${VEXO_CROSS_ROOT}/usr/include/${VEXO_CROSS_TRIPLET} ${VEXO_CROSS_ROOT}/usr/include)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_C_STANDARD_INCLUDE_DIRECTORIES})
  # The libraries' own dependencies (libssl's libcrypto) are found there too,
  # and in usr/lib, where packages that are not multiarch keep theirs (GDAL's
  # under OpenCV's codecs).
  foreach(_vexo_kind EXE SHARED MODULE)
    set(CMAKE_${_vexo_kind}_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_vexo_root_libs}:${VEXO_CROSS_ROOT}/usr/lib")
  endforeach()
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VEXO_CROSS_ROOT})
  set(ENV{PKG_CONFIG_LIBDIR} ${_vexo_root_libs}/pkgconfig:${VEXO_CROSS_ROOT}/usr/share/pkgconfig)
else()
  # cmake/cross/pkgconfig stands in for target -dev packages that are not
  # multiarch (it names the target's run-time library).
  set(ENV{PKG_CONFIG_LIBDIR}
      /usr/lib/${VEXO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig:${CMAKE_CURRENT_LIST_DIR}/../cross/pkgconfig)
endif()

# The extra root's libraries are found by find_library and the OpenCV package
# below; the linker reads the libraries under them from its lib folders (some
# packages that are not multiarch keep theirs in usr/lib). Without the folder
# what needs its libraries fails to configure, saying where they come from.
set(_vexo_extra_libs "")
if(VEXO_CROSS_EXTRA_ROOT AND EXISTS ${VEXO_CROSS_EXTRA_ROOT}/usr/lib/${VEXO_CROSS_TRIPLET})
  set(_vexo_extra_libs ${VEXO_CROSS_EXTRA_ROOT}/usr/lib/${VEXO_CROSS_TRIPLET} ${VEXO_CROSS_EXTRA_ROOT}/usr/lib)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VEXO_CROSS_EXTRA_ROOT})
  string(JOIN ":" _vexo_extra_flag ${_vexo_extra_libs})
  set(_vexo_extra_flag "-Wl,-rpath-link,${_vexo_extra_flag}")
  # Once, though CMake reads this file more than once in a scope.
  foreach(_vexo_kind EXE SHARED MODULE)
    string(FIND "${CMAKE_${_vexo_kind}_LINKER_FLAGS_INIT}" "${_vexo_extra_flag}" _vexo_at)
    if(_vexo_at EQUAL -1)
      string(APPEND CMAKE_${_vexo_kind}_LINKER_FLAGS_INIT " ${_vexo_extra_flag}")
    endif()
  endforeach()
endif()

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
# both come from the cross toolchain's folder (-L). A target whose programs
# the host runs itself (VEXO_CROSS_NATIVE_PROBE succeeds) needs no emulator:
# env stands in for one, since CMake starts a cross build's build-time tools
# only through an emulator.
set(_vexo_native 1)
if(VEXO_CROSS_NATIVE_PROBE)
  execute_process(COMMAND ${VEXO_CROSS_NATIVE_PROBE} RESULT_VARIABLE _vexo_native OUTPUT_QUIET ERROR_QUIET)
endif()
if(_vexo_native EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR env)
else()
  find_program(VEXO_QEMU ${VEXO_QEMU_NAME} REQUIRED)
  if(EXISTS /lib/${VEXO_CROSS_TRIPLET}/libc.so.6)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXO_QEMU})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXO_QEMU} -L /usr/${VEXO_CROSS_PREFIX})
  endif()
  set(_vexo_run_libs ${_vexo_root_libs} ${_vexo_extra_libs})
  if(VEXO_CROSS_ROOT)
    list(APPEND _vexo_run_libs ${VEXO_CROSS_ROOT}/usr/lib)
  endif()
  if(_vexo_run_libs)
    string(JOIN ":" _vexo_run_libs ${_vexo_run_libs})
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${_vexo_run_libs})
  endif()
  # iconv's converters for the toolchain's C library, which has none.
  if(_vexo_root_libs AND EXISTS ${_vexo_root_libs}/gconv)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E GCONV_PATH=${_vexo_root_libs}/gconv)
  endif()
endif()
