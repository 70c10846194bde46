#include "import/learned_rules.h"

#include <string>

#include "ledger/record_file.h"

namespace coinspring {

namespace {

// The name of the work file through which the rules file is rewritten.
constexpr std::string_view kRulesWorkFile = "temprule.$$$";

// A line's text: line ends and other control characters become blanks, and
// the blanks at either end go, so the value stays on the one line hledger
// reads it from.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string LiteralPattern(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    switch (c) {
      case '\\':
      case '^':
      case '$':
      case '.':
      case '|':
      case '?':
      case '*':
      case '+':
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
        pattern += '\\';
        pattern += c;
        break;
      // Not regular-expression signs, but signs of a matcher's line: & joins
      // matchers, ! negates one, % names a field. In brackets they are
      // letters to every reader of the file.
      case '&':
      case '!':
      case '%':
        pattern += '[';
        pattern += c;
        pattern += ']';
        break;
      default:
        pattern += c;
    }
  }
  return pattern;
}

void AppendLearnedRule(FileOps& files, const std::filesystem::path& rulesFile,
                       std::string_view payee, std::string_view account) {
  const std::string line = OneLine(payee), target = OneLine(account);
  if (line.empty()) throw StoreError(rulesFile, "the payee of a rule is empty");
  if (target.empty()) throw StoreError(rulesFile, "the account of a rule is empty");

  const std::vector<std::uint8_t> old = ReadFileBytes(files, rulesFile);
  std::string text(old.begin(), old.end());
  // A file of CRLF lines goes on with them.
  const std::string end = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  if (!text.empty() && text.back() != '\n') text += end;
  // A blank line ends whatever block the file ends with.
  if (!text.empty()) text += end;
  text += "if " + LiteralPattern(line) + end;
  text += "  account2 " + target + end;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  ReplaceFileAtomically(files, rulesFile, {bytes, text.size()}, kRulesWorkFile,
                        WorkFileNaming::kUnique);
}

}  // namespace coinspring
