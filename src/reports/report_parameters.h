// The report dialog behind F4: all or picked categories, the first and last
// month, summary or full, and where the report goes; then the report is
// built and the dialog's work files are deleted.
#pragma once

#include <string>

#include "session.h"

namespace coinspring {

// Runs the dialog and the report. Esc at a question ends it without a
// report. A failing file operation (a scratch-file path that names no
// directory, a full disk, a printer off line) is shown in the failure box.
// The work files "tempcats.$$$", "ic_file.$$$" and "ex_file.$$$" are gone on
// every way out. The caller repaints its screen.
void ReportParameters(Session& s);

// The chooser of one category for the report, over the passive panel. On a
// choice it sets code (2 characters) and name (16, trailing blanks
// included) and returns true; Esc or Left returns false and changes neither.
bool ChooseReportCategory(Session& s, std::string& code, std::string& name);

}  // namespace coinspring
