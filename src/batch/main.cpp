// cwl: the ledger of a Coinspring data directory from scripts and other
// accounting tools (see cwl(1)).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "batch/cwl.h"

int main(int argc, char** argv) {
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
