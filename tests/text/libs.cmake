set(libs kel_text)
