set(libs kel_documents kel_listing kel_screen kel_platform)
