set(libs kel_packaging kel_settings kel_console kel_screen kel_platform)
set(deps kel_pkzip kel_pkarc kel_pak kel_lha)
