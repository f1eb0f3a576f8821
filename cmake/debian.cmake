# The Debian package (`make deb`): the manual page gzipped, the licence as
# /usr/share/doc/kel-lst/copyright, doc/changelog as changelog.Debian.gz,
# and CPack's DEB generator with the dependencies that dpkg-shlibdeps finds
# in the binaries. The Maintainer field, and the changelog's signature, are
# the packager's (scripts/deb-maintainer.sh finds them for `make deb`).
set(KEL_DEB_MAINTAINER "" CACHE STRING "The Maintainer field of the package: Name <address>")
if(NOT KEL_DEB_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "KEL_DEB_MAINTAINER is \"${KEL_DEB_MAINTAINER}\", not \"Name <address>\" "
          "(make deb takes it from DEBFULLNAME and DEBEMAIL, or git's user)")
endif()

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

configure_file(${CMAKE_SOURCE_DIR}/doc/changelog ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
set(kel_changelog_gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${kel_changelog_gz}
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_BINARY_DIR}/changelog.Debian > ${kel_changelog_gz}
  DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian VERBATIM)
add_custom_target(kel_changelog_gz ALL DEPENDS ${kel_changelog_gz})
install(FILES ${kel_changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The package's version, with its Debian revision, is the changelog's.
file(STRINGS ${CMAKE_SOURCE_DIR}/doc/changelog kel_deb_head LIMIT_COUNT 1)
string(REGEX REPLACE "^[^ ]+ \\(([^)]+)\\).*" "\\1" kel_deb_version "${kel_deb_head}")
string(REGEX REPLACE "-[^-]+$" "" kel_deb_upstream "${kel_deb_version}")
if(NOT kel_deb_upstream STREQUAL KEL_VERSION)
  message(FATAL_ERROR "doc/changelog's first entry is ${kel_deb_version}, not of version ${KEL_VERSION}")
endif()
string(REGEX REPLACE "^.*-" "" kel_deb_release "${kel_deb_version}")

# The sorters are linked statically on purpose: a run starts one per
# category, and loading shared libraries would cost more than the sorting.
file(WRITE ${CMAKE_BINARY_DIR}/lintian-overrides
"# Started once per category: loading shared libraries would cost more than the sorting.
kel-lst: statically-linked-binary [usr/libexec/kel_lst/qsort.exe]
kel-lst: statically-linked-binary [usr/libexec/kel_lst/sort.exe]
# Made for a board's own machine, not uploaded to Debian: there is no bug
# asking for the package (an ITP) for its first entry to close.
kel-lst: initial-upload-closes-no-bugs [usr/share/doc/kel-lst/changelog.Debian.gz:1]
")
install(FILES ${CMAKE_BINARY_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME kel-lst)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kel-lst)
set(CPACK_PACKAGE_VERSION ${KEL_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${kel_deb_release})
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
