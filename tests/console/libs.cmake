set(libs kel_console)
