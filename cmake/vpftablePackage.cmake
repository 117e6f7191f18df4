# Packages that cpack makes from the install: a tarball (cpack) and a
# Debian package (cpack -G DEB, or the deb package preset).  Both hold
# whatever the install rules install, so a new program or manual page needs
# no change here, but for a line in the description below.  Programs and
# libraries are stripped.  The deb preset configures with the prefix /usr,
# as Debian's own builds do, so that GNUInstallDirs puts the library, its
# CMake package and its pkg-config file in the multiarch directory
# (lib/x86_64-linux-gnu), where a cross pkg-config looks.
set(CPACK_PACKAGE_NAME vpftable)
set(CPACK_PACKAGE_VENDOR "The vpftable developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
vpftable reads and writes the tables of the Vector Product Format
(VPF, MIL-STD-2407), in both byte orders, with all twelve column types.
This package holds the C/C++ library with its header, CMake package and
pkg-config file; tabinfo (a table's schema, or the tables in a directory),
tabdump (every column as text, CSV, JSON Lines or GeoJSON), tabplot (the
coordinates of tables drawn as an SVG picture), and the dump programs
tabcoords (row IDs and 2-D coordinates) and tabtext (row IDs and text
values); and vpfbuild, which builds a table from a text definition file
and rows written as text.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/\\\\.cache/")

set(VPF_PACKAGE_MAINTAINER "The vpftable developers <vpftable@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VPF_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies are those dpkg-shlibdeps finds for the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's layout of the documentation and manual pages, done on the staged
# files only (a plain install keeps them as they are).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/vpftableDebianLayout.cmake)

include(CPack)
