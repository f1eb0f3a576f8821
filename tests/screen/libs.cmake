set(libs kel_screen)
