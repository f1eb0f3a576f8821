# The pseudo-terminal tests: a small program that draws through the terminal
# backend, run under a pty and read back through libvterm.
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
if(NOT TARGET kel_terminal_demo)
  add_executable(kel_terminal_demo ${CMAKE_CURRENT_LIST_DIR}/terminal_demo.cc
                                   ${CMAKE_CURRENT_LIST_DIR}/demo_screen_support.cc)
  target_include_directories(kel_terminal_demo PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(kel_terminal_demo PRIVATE kel_console kel_platform)
endif()
set(libs kel_console kel_platform PkgConfig::VTERM util)
set(deps kel_terminal_demo)
# The set-up questions are answered in the built program, whose run then
# sorts and archives with the stand-ins.
list(APPEND deps kel_lst kel_sort kel_qsort kel_pkzip)
