set(libs kel_packaging kel_config kel_console kel_screen kel_platform)
