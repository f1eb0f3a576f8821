// Whether a document's writes so far have reached its file.
#pragma once

#include <string>

#include "platform/dos_text.h"

namespace kel {

// True while every write to `out` succeeded; else false with
// "cannot write: "NAME": reason" in *err, `name` being the document's.
bool writeStatus(const DosWriter& out, const std::string& name, std::string* err);

}  // namespace kel
