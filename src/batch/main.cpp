// cwl: the ledger of a Coinspring data directory from scripts and other
// accounting tools (see cwl(1)).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "batch/cwl.h"
#include "platform/child_signals.h"
#include "platform/interrupt_cleanup.h"

int main(int argc, char** argv) {
  // A write into a closed pipe or past the file-size limit fails and is
  // told, with the file put back as it was, instead of ending cwl there; an
  // interrupt (SIGINT, SIGTERM, SIGHUP) deletes the work files first and
  // cuts a report file back to what it held.
  coinspring::IgnoreWriteFailureSignals();
  coinspring::InstallInterruptCleanup();
  std::ios::sync_with_stdio(false);
  try {
    const int status =
        cwl::Run(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "cwl: cannot write to standard output\n";
      return cwl::kExitFailure;
    }
    return status;
  } catch (const std::exception& e) {
    std::cerr << "cwl: " << e.what() << "\n";
    return cwl::kExitFailure;
  }
}
