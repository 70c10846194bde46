// The main ledger screen: the year's entries newest first, the category
// panel, the count and total, paging and the command keys.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/list_paging.h"
#include "ledger/currency.h"
#include "ledger/records.h"
#include "session.h"

namespace coinspring {

// A file operation that failed while the screen was loaded.
struct LoadFailure {
  std::string text;  // the standard failure text
  std::filesystem::path file;
};

// Something about a data file the user should know once: what is wrong, and
// what the program does about it.
struct FileNotice {
  std::filesystem::path file;
  std::string text;
  std::string consequence;
};

// Everything the main screen shows, read from the data files before a cell
// is drawn. A figure that could not be computed is missing, and the failure
// says why.
struct MainScreenView {
  std::vector<CategoryRecord> categories;  // the panel's page
  std::optional<int> count;
  std::optional<Currency> total;
  int pageRows = kPageRows;         // the page size: the list's rows on this terminal
  int first = 1, last = kPageRows;  // the page; last lowered to the count
  std::vector<LedgerRecord> rows;   // records first..last
  std::vector<LoadFailure> failures;
  // Data files that are not whole records, or longer than records can be
  // numbered: told once per run.
  std::vector<FileNotice> notices;
};

// Reads the screen's figures and the page of `pageRows` records from
// `first`. Needs no console.
MainScreenView LoadMainScreen(const Session& s, int first = 1, int pageRows = kPageRows);

// The list's rows on the session's terminal: 20 at 25 rows, more on a
// taller one.
int MainPageRows(const Session& s);

// Reads the page of view.pageRows records from `first` into the view (count
// as loaded).
void LoadPage(const Session& s, MainScreenView& view, int first);

// Paints the whole screen from the view, with the main or the options bar,
// laid out for the terminal's size (as at 80x25 on a terminal of that size).
void PaintMainScreen(Session& s, const MainScreenView& view, bool optionsBar);

// Runs until the user confirms quitting.
void MainScreen(Session& s);

}  // namespace coinspring
