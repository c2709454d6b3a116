# The system folders of an installation. For the prefix /usr (Debian's own
# place, as the packages install) the configuration goes to /etc and the udev
# rules to udev's own folder; for any other prefix both stay under it.
include(GNUInstallDirs)
if(IS_ABSOLUTE "${CMAKE_INSTALL_SYSCONFDIR}")
  set(VEXO_SYSCONF_DIR ${CMAKE_INSTALL_SYSCONFDIR})
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VEXO_SYSCONF_DIR /etc)
else()
  set(VEXO_SYSCONF_DIR ${CMAKE_INSTALL_SYSCONFDIR})
endif()
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(udev_dir udev udevdir)
  endif()
  if(NOT udev_dir)
    set(udev_dir /lib/udev)
  endif()
  set(VEXO_UDEV_RULES_DIR ${udev_dir}/rules.d)
else()
  set(VEXO_UDEV_RULES_DIR lib/udev/rules.d)
endif()

# vexo_public_library(<target>): a library that outside programs load,
# versioned (SONAME "lib<name>.so.1") and installed into the system's library
# folder with the component "devices"; its unversioned link for the linker
# comes with the component "devices-dev".
function(vexo_public_library target)
  set_target_properties(${target} PROPERTIES VERSION 1.0 SOVERSION 1)
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devices
          NAMELINK_COMPONENT devices-dev)
endfunction()
