#include "run/configuration.h"

#include <filesystem>

#include "dialog/install_dialog.h"
#include "documents/directory_text_file.h"
#include "input/kel_file.h"
#include "platform/dos_text.h"
#include "platform/file_ops.h"
#include "text/message_text.h"

namespace kel {

bool loadConfiguration(const SetUp& setUp, const NameResolver& names, BoardFiles* files,
                       Settings* settings, Warnings* warnings, std::string* err) {
  // An empty text is no warning.
  auto warn = [warnings](WarningKind kind, std::string text) {
    if (!text.empty()) warnings->add(kind, std::move(text));
  };
  std::string reason;
  DosReader config;
  if (!findConfigFile(names, files, err)) return false;
  const char* configName = files->config.c_str();
  if (!fileExists(configName)) {
    if (setUp.keyboard == nullptr) {
      // Under cron the commonest slip is a missing cd: say where we looked.
      std::error_code ec;
      std::string here = std::filesystem::current_path(ec).string();
      *err =
          "kel_lst.cfg not found in " + quoteName(here) + ": " +
          (setUp.checking ? "--check asks no set-up questions; run kel_lst without it in a terminal"
           : setUp.terminalProblem.empty()
               ? "run kel_lst in a terminal to answer the set-up questions"
               : "the set-up questions cannot be asked: " + setUp.terminalProblem);
      return false;
    }
    const screen::Operator op{setUp.status.screen(), *setUp.keyboard, setUp.status.display()};
    if (!runInstallDialog(op, setUp.status.installWindow(), configName, config, &reason, names,
                          setUp.journal)) {
      *err = "set-up not completed: " + quoteName(configName) + ": " + reason;
      // The end of the run clears in the status screen's colours, not the
      // dialog window's.
      setUp.status.resume();
      return false;
    }
    setUp.status.resume();
  } else if (!config.open(configName, &reason)) {
    *err = "cannot open: " + quoteName(configName) + ": " + reason;
    return false;
  }
  if (!loadSettings(config, *settings, &reason)) {
    *err = "cannot read: " + quoteName(configName) + ": " + reason;
    return false;
  }
  if (settings->textAfterCtrlZ()) warn(WarningKind::kSettings, ctrlZWarning(configName));
  *err = settingsProblem(*settings);
  if (!err->empty()) return false;
  warn(WarningKind::kSettings, compressionLetterWarning(*settings));
  // The header boxes leave out a name they cannot hold, as they always did
  // (its blanks at the end count): the sysop is told.
  if (const std::string& name = settings->bbsName(); name.size() > kHeaderBoxNameLimit + 1) {
    warn(WarningKind::kCut, settingPlace(Settings::kBbsName) + ": " +
                                std::to_string(name.size() - 1) + " characters, more than the " +
                                std::to_string(kHeaderBoxNameLimit) +
                                " the list's header box holds: the name is left out of the box");
  }
  // The run goes on without the status screen; the user should learn why.
  warn(WarningKind::kTerminal, setUp.terminalProblem);
  return true;
}

}  // namespace kel
