#include "platform/child_signals.h"

#include <signal.h>

namespace coinspring {
namespace {

// Process-wide by nature: the dispositions of SIGPIPE and SIGXFSZ before
// IgnoreWriteFailureSignals, for child commands.
struct sigaction g_writeSignalsFound[2];
bool g_writeSignalsIgnored = false;
constexpr int kWriteSignals[2] = {SIGPIPE, SIGXFSZ};

}  // namespace

void IgnoreWriteFailureSignals() {
  if (g_writeSignalsIgnored) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kWriteSignals[i], &ignore, &g_writeSignalsFound[i]);
  g_writeSignalsIgnored = true;
}

void ResetSignalsForChild() {
  if (!g_writeSignalsIgnored) return;
  for (int i = 0; i < 2; ++i) {
    // A handler would not survive the exec; what the program was started
    // with (the default, or an ignore it inherited) does.
    struct sigaction found = g_writeSignalsFound[i];
    if (found.sa_handler != SIG_IGN) {
      found = {};
      found.sa_handler = SIG_DFL;
      sigemptyset(&found.sa_mask);
    }
    sigaction(kWriteSignals[i], &found, nullptr);
  }
}

}  // namespace coinspring
