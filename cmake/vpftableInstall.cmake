# Installation: the public headers, the library, both dump programs, their
# manual pages, an exported CMake package (find_package(vpftable) gives
# vpftable::vpftable) and a pkg-config file.  The platform layer is compiled
# into the library; the internal headers, vpfbuild, the test library with
# its seams and the other test pieces are not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VPF_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vpftable
    CACHE STRING "Where the CMake package files go, relative to the prefix")

# Installed programs find a shared library beside them under the prefix.
if(BUILD_SHARED_LIBS AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH _vpf_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  if(APPLE)
    set(_vpf_origin "@loader_path")
  else()
    set(_vpf_origin "$ORIGIN")
  endif()
  set_target_properties(tabcoords tabtext PROPERTIES
    INSTALL_RPATH "${_vpf_origin}/${_vpf_bin_to_lib}")
endif()

# PUBLIC_HEADER paths are taken from the directory of the install() call.
set_property(TARGET vpftable PROPERTY PUBLIC_HEADER ${VPF_PUBLIC_HEADERS})
install(TARGETS vpftable EXPORT vpftableTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS tabcoords tabtext RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/tabcoords.1 ${PROJECT_SOURCE_DIR}/man/tabtext.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
set(VPF_PC_LIBS "")
foreach(_vpf_lib IN LISTS VPF_CXX_RUNTIME)
  if(_vpf_lib MATCHES "^-" OR IS_ABSOLUTE "${_vpf_lib}")
    string(APPEND VPF_PC_LIBS " ${_vpf_lib}")
  else()
    string(APPEND VPF_PC_LIBS " -l${_vpf_lib}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vpftable.pc.in ${PROJECT_BINARY_DIR}/vpftable.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vpftable.pc DESTINATION ${_vpf_pcdir})

# cpack (or the package target) makes a tarball of the same install.
set(CPACK_PACKAGE_NAME vpftable)
set(CPACK_PACKAGE_VENDOR vpftable)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/\\\\.cache/")
include(CPack)
