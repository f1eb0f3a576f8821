#include "dialog/install_dialog.h"

#include <string_view>

#include "platform/file_ops.h"
#include "platform/replace_file.h"
#include "platform/signals.h"
#include "screen/edit_field.h"
#include "screen/message_box.h"

namespace kel {

namespace {

constexpr const char* kClosedReason = "the terminal closed before the last answer";
constexpr const char* kInterruptedReason = "interrupted";
constexpr std::string_view kTitle = "KEL Utility Configuration Install";

struct Question {
  std::string_view prompt;
  // Unused places stay empty. The dialog prints hints up to the first empty one, so a hint after a
  // gap would not show.
  std::string_view hints[4];
};

// The questions by their numbers, which are also their lines in kel_lst.cfg.
enum QuestionNumber : int {
  kBbsNameQuestion = 1,
  kCategoryFileQuestion,
  kKelFileQuestion,
  kDirectoryTextFileQuestion,
  kCompressedFileQuestion,
  kCompressionQuestion,
  kDeleteQuestion,
  kBulletinQuestion,
  kBbsAdQuestion,
};
static_assert(kBbsAdQuestion == kInstallQuestions);

// The order matters twice: the answers are written to the configuration file in it, and
// runInstallDialog tests the answers of questions 2 and 3 by number.
const Question kQuestions[kInstallQuestions] = {
    {"What is the name of your BBS?", {}},
    {"What is the path\\name of your Category File?", {}},
    {"What is the path\\name of your KEL file?", {}},
    {"What is the path\\name for the Directory Text File?", {}},
    {"What is the path\\name for the compressed File?",
     {"Do NOT include the extension for the compressed", "file.  Let the Utility do that!"}},
    {"What type of file compression do you want?",
     {"z = PKZIP", "a = ARC", "l = LZH", "p = PAK"}},
    {"Do you with to delete the Text file after compression?", {}},
    {"What is the path\\name for your bulletin?", {}},
    {"What is the path\\name of your BBS ad?", {}},
};

// Window rows and columns of the items.
constexpr int kTitleRow = 1, kTitleCol = 11;
constexpr int kPromptRow = 3, kPromptCol = 3;
constexpr int kHintRow = 5, kHintCol = 5;
constexpr int kFieldRow = 10, kFieldCol = 3, kFieldWidth = 52;

bool writeAnswers(const std::string answers[], const std::string& path, Journal* journal,
                  std::string* err) {
  ReplaceFile file;
  std::string reason;
  if (!file.begin(path, {journal, ""}, &reason)) {
    if (err) *err = reason;
    return false;
  }
  DosWriter out;
  out.borrow(file.fd());
  for (int i = 0; i < kInstallQuestions; ++i) {
    out.write(answers[i]);
    out.newline();
  }
  bool written = out.close(&reason);
  // A signal that came while the file was written still leaves none behind.
  if (written && pendingTermination() != 0) {
    written = false;
    reason = kInterruptedReason;
  }
  if (!written || !file.commit(&reason)) {
    if (err) *err = reason;
    return false;
  }
  return true;
}

}  // namespace

bool runInstallDialog(const screen::Operator& op, int installWindow, const std::string& configPath,
                      DosReader& config, std::string* err, const NameResolver& names,
                      Journal* journal) {
  screen::Screen& screen = op.screen;
  screen.selectWindow(installWindow);
  screen.showShadow();
  screen.clearWindow();
  const screen::Screen::Window& window = screen.window(installWindow);

  std::string answers[kInstallQuestions];
  int q = kBbsNameQuestion;
  while (q <= kBbsAdQuestion) {
    const screen::ColourSet& colours = screen.colours();
    const Question& question = kQuestions[q - 1];
    screen.printInWindow(kTitleRow, kTitleCol, colours.normal, kTitle);
    screen.printInWindow(kPromptRow, kPromptCol, colours.bright, question.prompt);
    for (int i = 0; i < 4 && !question.hints[i].empty(); ++i)
      screen.printInWindow(kHintRow + i, kHintCol, colours.bright, question.hints[i]);

    screen::Key end = screen::editField(op, window.top + kFieldRow, window.left + kFieldCol,
                                        kFieldWidth, answers[q - 1], colours.reverse);
    if (end.kind == screen::Key::Closed) {
      if (err) *err = kClosedReason;
      return false;
    }

    // An empty answer steps back (all but the BBS ad's), so that when the
    // KEL file's or the Directory Text File's question is left empty, the
    // file of the answer before is tested again before it is asked anew.
    if (q < kBbsAdQuestion && answers[q - 1].empty()) --q;
    // The Category File and the KEL file must be there.
    const bool namesAnInput = q == kCategoryFileQuestion || q == kKelFileQuestion;
    ResolvedName file;
    if (namesAnInput) file = names.resolve(answers[q - 1]);
    if (namesAnInput && !(file.ok() && fileExists(file.path))) {
      // An unmapped drive or an ambiguous name is told, or the operator
      // would look in vain for a file that is there.
      std::string message = "The path\\file " + answers[q - 1] + " does not exist";
      if (!file.ok()) message += ": " + file.error;
      if (screen::messageBox(op, message).kind == screen::Key::Closed) {
        if (err) *err = kClosedReason;
        return false;
      }
      --q;
    }
    screen.clearWindow();
    ++q;
  }

  if (!writeAnswers(answers, configPath, journal, err)) return false;
  std::string reason;
  if (!config.open(configPath, &reason)) {
    if (err) *err = reason;
    return false;
  }
  return true;
}

}  // namespace kel
