/*
 * Sorts the words of a command line into named values and plain arguments in one pass from left to
 * right, stopping with UsageError at the first word that does not fit. The caller's specs decide
 * which names exist and which take a value. Values stay text in the result; NumberOption checks
 * and converts one on its own.
 */
#include "batch/options.h"

#include <algorithm>

#include "platform/text_basics.h"

namespace cwl {

std::optional<std::string> ParsedOptions::get(const std::string& name) const {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs) {
  ParsedOptions parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as a plain argument, while "-5" is refused unless it follows "--" or is
    // taken as an option's value.
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
        throw UsageError("unknown option " + arg);
      parsed.arguments.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t eq = arg.find('=');
    // Only the first '=' splits: "--from=a=b" has eq 6, so the name is the 4 characters "from" and
    // the value "a=b".
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const auto spec = std::find_if(specs.begin(), specs.end(),
                                   [&](const OptionSpec& s) { return s.name == name; });
    if (spec == specs.end()) throw UsageError("unknown option --" + name);
    if (parsed.has(name)) throw UsageError("--" + name + " is given twice");
    std::string value;
    if (spec->takesValue) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, even "--", and the increment keeps the
        // loop from reading it again.
        value = args[++i];
      } else {
        throw UsageError("--" + name + " needs a value");
      }
    } else if (eq != std::string::npos) {
      throw UsageError("--" + name + " takes no value");
    }
    parsed.values[name] = value;
  }
  return parsed;
}

int NumberOption(const std::string& option, const std::string& text, int low, int high) {
  // At most nine digits, so the largest, 999999999, fits a 32-bit int and std::stoi cannot
  // overflow; leading zeros count towards the nine.
  const bool digits = text.size() <= 9 && coinspring::AllDigits(text);
  const int value = digits ? std::stoi(text) : -1;
  if (!digits || value < low || value > high)
    throw UsageError("--" + option + " takes a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\"");
  return value;
}

}  // namespace cwl
