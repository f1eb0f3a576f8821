set(libs kel_input)
