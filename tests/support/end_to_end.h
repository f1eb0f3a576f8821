// What the tests that start the built program share: where it is, and the
// nine set-up questions it asks, as the install window shows them.
#pragma once

#include <filesystem>
#include <string>

namespace kel::testing {

// The built program (KEL_BIN_DIR is given to every test binary).
inline const std::filesystem::path kProgram = std::filesystem::path(KEL_BIN_DIR) / "kel_lst";

inline constexpr const char* kInstallPrompts[9] = {
    "What is the name of your BBS?",
    "What is the path\\name of your Category File?",
    "What is the path\\name of your KEL file?",
    "What is the path\\name for the Directory Text File?",
    "What is the path\\name for the compressed File?",
    "What type of file compression do you want?",
    "Do you with to delete the Text file after compression?",
    "What is the path\\name for your bulletin?",
    "What is the path\\name of your BBS ad?",
};

}  // namespace kel::testing
