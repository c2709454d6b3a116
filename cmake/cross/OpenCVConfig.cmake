# The target's OpenCV modules, imported from the multiarch folders of a cross
# build (Debian ships the CMake package files only with the host's OpenCV).
# Sets what find_package(OpenCV COMPONENTS ...) sets for this project:
# OpenCV_FOUND, OpenCV_LIBS and OpenCV_INCLUDE_DIRS, and one imported target
# opencv_<module> per module found; a module asked for in OPTIONAL_COMPONENTS
# that the target lacks is left out without failing.
# A target whose packages are unpacked into a folder of their own
# (VEXO_CROSS_ROOT) has its modules there.
set(_vexo_cv_root "")
if(VEXO_CROSS_ROOT)
  set(_vexo_cv_root ${VEXO_CROSS_ROOT})
endif()
set(_vexo_cv_lib ${_vexo_cv_root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
set(OpenCV_INCLUDE_DIRS ${_vexo_cv_root}/usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/opencv4
    ${_vexo_cv_root}/usr/include/opencv4)
set(OpenCV_LIBS)
set(OpenCV_FOUND TRUE)
foreach(_vexo_cv_module IN LISTS OpenCV_FIND_COMPONENTS)
  set(_vexo_cv_file ${_vexo_cv_lib}/libopencv_${_vexo_cv_module}.so)
  if(NOT EXISTS ${_vexo_cv_file})
    if(NOT OpenCV_FIND_REQUIRED_${_vexo_cv_module})
      continue()
    endif()
    set(OpenCV_FOUND FALSE)
    set(OpenCV_NOT_FOUND_MESSAGE "the target has no OpenCV module ${_vexo_cv_module} (${_vexo_cv_file})")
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
