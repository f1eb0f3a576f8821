# The Debian package (`make deb`): the manual page gzipped, the licence as
# /usr/share/doc/kel-lst/copyright, and CPack's DEB generator with the
# dependencies that dpkg-shlibdeps finds in the binaries.

find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(kel_man_gz ${CMAKE_BINARY_DIR}/kel_lst.1.gz)
# -n: no name or time stamp in the header, so the same page gives the same bytes.
add_custom_command(OUTPUT ${kel_man_gz}
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_SOURCE_DIR}/doc/kel_lst.1 > ${kel_man_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/kel_lst.1 VERBATIM)
add_custom_target(kel_man_gz ALL DEPENDS ${kel_man_gz})
install(FILES ${kel_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's machine-readable copyright format: the licence text after its
# copyright line, each line indented by one blank, an empty line as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${CMAKE_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kel_lst

Files: *
Copyright: 2026 the kel_lst authors
License: Expat
 ${licence}
")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The sorters are linked statically on purpose: a run starts one per
# category, and loading shared libraries would cost more than the sorting.
file(WRITE ${CMAKE_BINARY_DIR}/lintian-overrides
"# Started once per category: loading shared libraries would cost more than the sorting.
kel-lst: statically-linked-binary [usr/libexec/kel_lst/qsort.exe]
kel-lst: statically-linked-binary [usr/libexec/kel_lst/sort.exe]
")
install(FILES ${CMAKE_BINARY_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME kel-lst)

# The package's Maintainer field: `make deb MAINTAINER="Name <address>"`.
set(KEL_DEB_MAINTAINER "the kel_lst authors" CACHE STRING "The Maintainer field of the package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kel-lst)
set(CPACK_PACKAGE_VERSION ${KEL_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KEL_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulletin board master list of files and bulletin writer")
# CPack puts the summary first.
set(CPACK_PACKAGE_DESCRIPTION "kel_lst reads a bulletin board's Category File and its KEL file database
and writes the board's Master List of Files and a bulletin, both code page
437 texts with DOS line ends, then compresses the list as a ZIP, ARC, LZH
or PAK archive. It runs nightly from cron or a systemd timer and shows a
status screen on a terminal.")
include(CPack)
