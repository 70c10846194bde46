// The report builder: asks for the note, splits the chosen entries into the
// income and expense work files, writes the report to a printer port, into
// a file (added at its end), or to the screen through the file browser. The
// report's text and its delivery are the store's (store/report_delivery.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "session.h"
#include "texts/report_delivery.h"

namespace coinspring {

// The whole report: the note question, "Building report... please wait...",
// the work files "ic_file.$$$" and "ex_file.$$$" under the scratch-file
// path, "Printing report... hold on...", then the output; for the screen the
// report goes to "temp.$$$" under the scratch-file path and is shown with
// BrowseFile. The work files are named by WorkFilePath (a unique name
// outside the data directory) and are gone on every way out. Throws
// StoreError when anything fails.
void BuildReport(Session& s, const ReportRequest& request);

}  // namespace coinspring
