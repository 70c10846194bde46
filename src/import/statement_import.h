// Statements into the books: cwl's own CSV, a bank's CSV with a rules file,
// OFX/QFX and QIF, each entry into the ledger of its own date's year, each
// entry once. Everything is read and checked first; one bad row anywhere
// means nothing is written in any year. Then each year's category file (when
// it is new or gains categories) and ledger are rewritten once, durably and
// all together (import_commit.h), the new entries at their places in date
// order. No console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/csv_rules.h"
#include "import/formats.h"
#include "import/import_request.h"
#include "import/matching.h"
#include "ledger/conventions.h"
#include "ledger/data_lock.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

// The import itself. The caller holds the data directory's lock (`lock`,
// taken for the whole import). `standardInput` is read for "-". A file or
// the rules that cannot be read throw StoreError; a write that fails throws
// ImportWriteError (import_commit.h): no year is written, or, once its note
// is written, every year is at the next start.
ImportOutcome ImportStatements(FileOps& files, const DataDirectoryLock& lock,
                               const ImportRequest& request, std::istream& standardInput);

// The lines that tell an outcome: per year what was (or would be) added,
// what was there already, new files and new categories; or the bad rows. A
// dry run lists each entry it would add, with its year, in the order they
// would go in. Dates and amounts are shown in the books' conventions, the
// names of new categories from their code page.
std::vector<std::string> ImportSummaryLines(const ImportOutcome& outcome, bool dryRun,
                                            const Conventions& conventions);
// The same in the conventions of a new folder (month first, decimal point)
// with code page `page`.
std::vector<std::string> ImportSummaryLines(const ImportOutcome& outcome, bool dryRun,
                                            CodePage page = CodePageOfEnvironment());

// A free code for a new category named `name` (code page bytes): the first
// two letters of the name in capitals, else the first letter with a later
// one, else any two letters, else two characters that are free. A code in
// `carried` (the codes the year's entries carry) is not free either: those
// entries would join the new category.
std::string FreeCategoryCode(std::string_view name, std::span<const CategoryRecord> taken,
                             std::span<const FixedText<kCodeWidth>> carried = {});

}  // namespace coinspring
