# The target's OpenCV modules, imported from the multiarch folders of a cross
# build (Debian ships the CMake package files only with the host's OpenCV).
# Sets what find_package(OpenCV COMPONENTS ...) sets for this project:
# OpenCV_FOUND, OpenCV_LIBS and OpenCV_INCLUDE_DIRS, and one imported target
# opencv_<module> per module found; a module asked for in OPTIONAL_COMPONENTS
# that the target lacks is left out without failing.
# A target whose packages are unpacked into a folder of their own
# (VEXO_CROSS_ROOT) has its modules there. A module whose package multiarch
# cannot install beside the host's is the run-time library of that package
# unpacked into VEXO_CROSS_EXTRA_ROOT (scripts/install-cross), of the version
# the multiarch modules have (the headers are the host's: OpenCV's module
# headers are the same on every architecture).
set(_vexo_cv_root "")
if(VEXO_CROSS_ROOT)
  set(_vexo_cv_root ${VEXO_CROSS_ROOT})
endif()
set(_vexo_cv_lib ${_vexo_cv_root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
set(_vexo_cv_soname "")
if(IS_SYMLINK ${_vexo_cv_lib}/libopencv_core.so)
  file(READ_SYMLINK ${_vexo_cv_lib}/libopencv_core.so _vexo_cv_soname)
  string(REGEX REPLACE "^libopencv_core" "" _vexo_cv_soname "${_vexo_cv_soname}")
endif()
set(OpenCV_INCLUDE_DIRS ${_vexo_cv_root}/usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/opencv4
    ${_vexo_cv_root}/usr/include/opencv4)
set(OpenCV_LIBS)
set(OpenCV_FOUND TRUE)
foreach(_vexo_cv_module IN LISTS OpenCV_FIND_COMPONENTS)
  set(_vexo_cv_file ${_vexo_cv_lib}/libopencv_${_vexo_cv_module}.so)
  set(_vexo_cv_extra ${VEXO_CROSS_EXTRA_ROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libopencv_${_vexo_cv_module}${_vexo_cv_soname})
  if(NOT EXISTS ${_vexo_cv_file} AND VEXO_CROSS_EXTRA_ROOT AND _vexo_cv_soname AND EXISTS ${_vexo_cv_extra})
    set(_vexo_cv_file ${_vexo_cv_extra})
  endif()
  if(NOT EXISTS ${_vexo_cv_file})
    if(NOT OpenCV_FIND_REQUIRED_${_vexo_cv_module})
      continue()
    endif()
    set(OpenCV_FOUND FALSE)
    set(OpenCV_NOT_FOUND_MESSAGE "the target has no OpenCV module ${_vexo_cv_module} (${_vexo_cv_file})")
    if(VEXO_CROSS_EXTRA_ROOT)
      string(APPEND OpenCV_NOT_FOUND_MESSAGE
             " nor in ${VEXO_CROSS_EXTRA_ROOT}, where scripts/install-cross unpacks the modules it needs")
    endif()
    continue()
  endif()
  if(NOT TARGET opencv_${_vexo_cv_module})
    add_library(opencv_${_vexo_cv_module} SHARED IMPORTED)
    set_target_properties(opencv_${_vexo_cv_module} PROPERTIES
      IMPORTED_LOCATION ${_vexo_cv_file}
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIRS}")
  endif()
  list(APPEND OpenCV_LIBS opencv_${_vexo_cv_module})
endforeach()
