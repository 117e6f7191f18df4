# Installation: the public headers, the library, the user programs with
# their manual pages, the library's manual page, an exported CMake package
# (find_package(vpftable) gives vpftable::vpftable), a pkg-config file, the
# licence and the changelog.  The platform layer is compiled into the
# library; the internal headers, the test library with its seams and the
# other test pieces are not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VPF_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vpftable
    CACHE STRING "Where the CMake package files go, relative to the prefix")

# The user programs: every program built in programs/, and the build tool
# vpfbuild.  Each has its manual page man/NAME.1; every page in man/ is
# installed in the section its suffix names.
get_property(_vpf_program_dir_targets DIRECTORY ${PROJECT_SOURCE_DIR}/programs
  PROPERTY BUILDSYSTEM_TARGETS)
set(VPF_USER_PROGRAMS "")
foreach(_vpf_target IN LISTS _vpf_program_dir_targets)
  get_target_property(_vpf_type ${_vpf_target} TYPE)
  if(_vpf_type STREQUAL "EXECUTABLE")
    list(APPEND VPF_USER_PROGRAMS ${_vpf_target})
  endif()
endforeach()
list(APPEND VPF_USER_PROGRAMS vpfbuild)
foreach(_vpf_program IN LISTS VPF_USER_PROGRAMS)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/man/${_vpf_program}.1)
    message(FATAL_ERROR "The program ${_vpf_program} is installed but has no manual page "
      "man/${_vpf_program}.1")
  endif()
endforeach()
file(GLOB VPF_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])

# Installed programs find a shared library beside them under the prefix.
if(BUILD_SHARED_LIBS AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH _vpf_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  if(APPLE)
    set(_vpf_origin "@loader_path")
  else()
    set(_vpf_origin "$ORIGIN")
  endif()
  set_target_properties(${VPF_USER_PROGRAMS} PROPERTIES
    INSTALL_RPATH "${_vpf_origin}/${_vpf_bin_to_lib}")
endif()

# PUBLIC_HEADER paths are taken from the directory of the install() call.
set_property(TARGET vpftable PROPERTY PUBLIC_HEADER ${VPF_PUBLIC_HEADERS})
install(TARGETS vpftable EXPORT vpftableTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${VPF_USER_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(_vpf_page IN LISTS VPF_MAN_PAGES)
  string(REGEX MATCH "[1-9]$" _vpf_section "${_vpf_page}")
  install(FILES ${_vpf_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_vpf_section})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A static library needs the C++ run time on the link line of a C program:
# the libraries the C++ compiler links and the C compiler does not.
set(VPF_CXX_RUNTIME "")
get_target_property(_vpf_type vpftable TYPE)
if(_vpf_type STREQUAL "STATIC_LIBRARY")
  foreach(_vpf_lib IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
    if(NOT _vpf_lib IN_LIST CMAKE_C_IMPLICIT_LINK_LIBRARIES)
      list(APPEND VPF_CXX_RUNTIME "${_vpf_lib}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES VPF_CXX_RUNTIME)
endif()

# CMake package.
install(EXPORT vpftableTargets NAMESPACE vpftable:: DESTINATION ${VPF_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vpftableConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vpftableConfig.cmake
  INSTALL_DESTINATION ${VPF_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vpftableConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vpftableConfig.cmake
  ${PROJECT_BINARY_DIR}/vpftableConfigVersion.cmake
  DESTINATION ${VPF_INSTALL_CMAKEDIR})

# pkg-config file.  Its prefix is found from the file's own place, so the
# install can be moved or given another prefix with cmake --install --prefix.
set(_vpf_pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${_vpf_pcdir}")
  set(VPF_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _vpf_up "/${_vpf_pcdir}" "/")
  string(REGEX REPLACE "/$" "" _vpf_up "${_vpf_up}")
  set(VPF_PC_PREFIX "\${pcfiledir}/${_vpf_up}")
endif()
foreach(_vpf_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_vpf_dir}}")
    set(VPF_PC_${_vpf_dir} "${CMAKE_INSTALL_${_vpf_dir}}")
  else()
    set(VPF_PC_${_vpf_dir} "\${prefix}/${CMAKE_INSTALL_${_vpf_dir}}")
  endif()
endforeach()
# The C++ run time is a private dependency of the static library: pkg-config
# names it for a static link (--static) only.
set(VPF_PC_LIBS_PRIVATE "")
foreach(_vpf_lib IN LISTS VPF_CXX_RUNTIME)
  if(_vpf_lib MATCHES "^-" OR IS_ABSOLUTE "${_vpf_lib}")
    string(APPEND VPF_PC_LIBS_PRIVATE " ${_vpf_lib}")
  else()
    string(APPEND VPF_PC_LIBS_PRIVATE " -l${_vpf_lib}")
  endif()
endforeach()
if(VPF_PC_LIBS_PRIVATE)
  set(VPF_PC_LIBS_PRIVATE "Libs.private:${VPF_PC_LIBS_PRIVATE}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vpftable.pc.in ${PROJECT_BINARY_DIR}/vpftable.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vpftable.pc DESTINATION ${_vpf_pcdir})

# cpack: a tarball or a Debian package of the same install.
include(${CMAKE_CURRENT_LIST_DIR}/vpftablePackage.cmake)
