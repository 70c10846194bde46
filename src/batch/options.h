// The command line of a cwl subcommand: options of the form --name VALUE or
// --name=VALUE, flags, and plain arguments.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cwl {

// A command line that cannot be taken: the message for standard error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string name;  // without the dashes
  bool takesValue = false;
};

struct ParsedOptions {
  std::map<std::string, std::string> values;  // a flag maps to ""
  std::vector<std::string> arguments;

  bool has(const std::string& name) const { return values.count(name) != 0; }
  std::optional<std::string> get(const std::string& name) const;
};

// Parses args against the specs; "--" ends the options. Throws UsageError
// for an unknown option, a missing value, an option given twice, or a value
// given to a flag.
ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs);

// A whole number in [low, high] from an option's text; UsageError naming the
// option otherwise.
int NumberOption(const std::string& option, const std::string& text, int low, int high);

}  // namespace cwl
