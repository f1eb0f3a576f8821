# The fault tests run the built program, with its helpers, on copies of the
# board in tests/faults/board; the terminal cases go through the
# pseudo-terminal harness of tests/terminal.
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
if(NOT TARGET kel_test_pty)
  add_library(kel_test_pty STATIC ${CMAKE_CURRENT_LIST_DIR}/../terminal/pty_support.cc)
  target_include_directories(kel_test_pty PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(kel_test_pty PUBLIC PkgConfig::VTERM util)
endif()
set(libs kel_test_pty kel_screen)
set(deps kel_lst kel_sort kel_qsort kel_pkzip kel_pkarc kel_pak kel_lha)
