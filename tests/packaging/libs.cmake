set(libs kel_packaging kel_settings kel_console kel_screen kel_platform)
