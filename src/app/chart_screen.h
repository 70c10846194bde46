// The year at a glance behind F8 on the main screen: the twelve months of
// the year in use as rows, each with a bar of money in and a bar of money
// out scaled to the largest month and the month's in, out and net; the
// year's totals; the five categories with the most money out and their
// share. It uses every column of a terminal wider than 80. Esc or Left
// returns; F4 opens the report dialog and then shows the chart again.
#pragma once

#include <optional>

#include "session.h"
#include "texts/month_figures.h"

namespace coinspring {

// What the chart shows: the figures of all twelve months and all the year's
// categories, or nothing when the ledger has no entries. Throws StoreError.
std::optional<YearFigures> LoadChart(const Session& s);

// Paints the chart over the whole screen, as wide as the console is.
void PaintChart(Session& s, const YearFigures& figures);

// Runs the chart screen; an empty ledger says "There are no records to
// chart" and returns. The caller repaints its screen.
void ChartScreen(Session& s);

}  // namespace coinspring
