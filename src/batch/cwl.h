// The cwl command: the ledger of a data directory from scripts. Run takes
// the words after "cwl" and returns the exit status: 0 done, 1 a failure
// (a file that cannot be read or written, bad rows in an import, findings of
// check), 2 a command line that cannot be taken (and for check a file
// error), 3 a data directory that the interactive program has open.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace cwl {

inline constexpr int kExitFailure = 1, kExitUsage = 2, kExitLocked = 3;

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

// The names of the commands, in the order of cwl --help.
std::vector<std::string_view> CommandNames();

}  // namespace cwl
