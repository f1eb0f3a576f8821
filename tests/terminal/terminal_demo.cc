// Test program: draws through the terminal backend as the run does, then
// shows each key it reads on row 20 until 'q'.
//   kel_terminal_demo status            the demo status screen
//   kel_terminal_demo external COMMAND  a large-category sorter step around COMMAND
//   kel_terminal_demo external2 C1 C2   two small-category sorter steps around C1, C2
//   kel_terminal_demo flood COUNT       COUNT record updates as fast as they come
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/status_screen.h"
#include "platform/signals.h"
#include "screen/terminal.h"
#include "support/screen_printf.h"
#include "terminal/demo_screen_support.h"

namespace {

const char* kindName(kel::screen::Key::Kind k) {
  using K = kel::screen::Key;
  switch (k) {
    case K::Char: return "Char";
    case K::Backspace: return "Backspace";
    case K::Del: return "Del";
    case K::Left: return "Left";
    case K::Right: return "Right";
    case K::Home: return "Home";
    case K::End: return "End";
    case K::CtrlEnd: return "CtrlEnd";
    case K::Ins: return "Ins";
    case K::Enter: return "Enter";
    case K::Esc: return "Esc";
    case K::Other: return "Other";
    case K::Closed: return "Closed";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  kel::installTerminationHandlers();
  std::string err;
  std::unique_ptr<kel::screen::Terminal> term = kel::screen::openTerminal(&err);
  kel::screen::Screen s;
  kel::StatusScreen st(s, term.get());
  if (std::strcmp(argv[1], "status") == 0) {
    kel::test::drawDemoStatus(st);
  } else if (std::strcmp(argv[1], "external") == 0 && argc > 2) {
    st.open();
    st.beginRun();
    st.showSorting("Big");
    st.beforeLargeSort();
    st.beforeExternalProgram();
    int rc = std::system(argv[2]);
    (void)rc;
    st.afterExternalProgram();
    st.afterLargeSort();
    st.endSorting();
  } else if (std::strcmp(argv[1], "external2") == 0 && argc > 3) {
    // Two programs one right after the other, as the sorters of two small
    // categories run: the first may leave the cursor anywhere.
    st.open();
    st.beginRun();
    for (int i = 2; i <= 3; ++i) {
      st.showSorting(i == 2 ? "First" : "Second");
      st.beforeExternalProgram();
      int rc = std::system(argv[i]);
      (void)rc;
      st.afterExternalProgram();
      st.endSorting();
    }
  } else if (std::strcmp(argv[1], "flood") == 0 && argc > 2) {
    st.open();
    st.beginRun();
    st.beginCategory("C:\\FILES", "Everything");
    int32_t count = std::atoi(argv[2]);
    for (int32_t i = 1; i <= count; ++i) {
      st.showRecord(i);
      st.showCategoryCounts("1,234", "5,678,901");
    }
    st.sync();
  } else {
    return 2;
  }
  if (!term) {
    std::fprintf(stderr, "kel_terminal_demo: %s\n", err.c_str());
    return 3;
  }
  bool insert = false;
  for (int n = 1;; ++n) {
    kel::screen::Key k = term->readKey();
    if (k.kind == kel::screen::Key::Closed) break;
    kel::testing::printfAt(s, 20, 0, 0x1F, "key %d %s %d%-30s", n, kindName(k.kind), k.ch, "");
    // As the edit field does: Ins switches between underline and half block.
    if (k.kind == kel::screen::Key::Ins) {
      insert = !insert;
      s.setCursorShape(0, insert ? 4 : 6, 7);
    }
    if (k.kind == kel::screen::Key::Char && k.ch == 'q') break;
  }
  st.beforeArchiver();
  st.finish();
  st.sync();
  term->restore();
  if (int sig = kel::pendingTermination()) kel::endBySignal(sig);
  std::printf("demo ended\n");
  return 0;
}
