/*
 * Turns a writer's failed state into the one error message the document writers share.
 */
#include "documents/write_status.h"

#include "text/message_text.h"

namespace kel {

bool writeStatus(const DosWriter& out, const std::string& name, std::string* err) {
  if (out.ok()) return true;
  if (err) *err = "cannot write: " + quoteName(name) + ": " + out.error();
  return false;
}

}  // namespace kel
