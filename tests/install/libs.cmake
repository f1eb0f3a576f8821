# The install test installs this build into a temporary prefix with the same
# cmake that configured it, and runs the program from there.
if(NOT TARGET kel_install_test_paths)
  add_library(kel_install_test_paths INTERFACE)
  target_compile_definitions(kel_install_test_paths INTERFACE
    KEL_CMAKE_COMMAND="${CMAKE_COMMAND}"
    KEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    KEL_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}"
    KEL_INSTALL_LIBEXECDIR="${CMAKE_INSTALL_LIBEXECDIR}"
    KEL_INSTALL_MANDIR="${CMAKE_INSTALL_MANDIR}"
    KEL_INSTALL_DOCDIR="${CMAKE_INSTALL_DOCDIR}"
    KEL_DEBIAN_LAYOUT=$<BOOL:${KEL_DEBIAN_PACKAGE}>)
endif()
set(libs kel_install_test_paths)
# Everything that has an install rule must be built before it is installed.
set(deps kel_lst kel_sort kel_qsort kel_pkzip kel_pkarc kel_pak kel_lha)
if(KEL_DEBIAN_PACKAGE)
  list(APPEND deps kel_man_gz)
endif()
