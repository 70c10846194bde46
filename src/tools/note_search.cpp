#include "tools/note_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/case_fold.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/count_line.h"
#include "screen/input.h"
#include "screen/text.h"
#include "tools/entry_card.h"
#include "tools/entry_edit.h"

namespace coinspring {

namespace {

Frame InfoBox(const Canvas& c, bool shadow) {
  return {.fg = c.colors[kInfoBoxFg],
          .bg = c.colors[kInfoBoxBg],
          .style = LineStyle::Double,
          .shadow = shadow};
}

void ShowBar(Session& s) {
  Canvas& c = s.canvas;
  // On a larger terminal the bars run along its edges, as the list's do;
  // the card keeps its place.
  ShowFunctionBar(c, BarMode::NoteSearch, c.colors[kAltBarFg], c.colors[kAltBarBg], s.clock,
                  s.conventions.dates, c.console.width(), c.console.height());
}

// Rows 2-22 blank in the main screen's colours.
void ClearWorkArea(Canvas& c) {
  DrawBox(c, {.top = 2, .left = 1, .bottom = 22, .right = 80},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .style = LineStyle::Fill});
}

void DrawStatusStrip(Canvas& c) {
  DrawBox(c, {.top = 23, .left = 1, .bottom = 23, .right = 80},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .style = LineStyle::Fill});
}

// The search text as edited: the blanks around it removed, upper case (every
// letter the code page has a capital of).
std::string AskSearchText(Session& s) {
  Canvas& c = s.canvas;
  SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  ClearScreen(c);
  ShowBar(s);
  DrawBox(c, {.top = 8, .left = 15, .bottom = 13, .right = 63}, InfoBox(c, true));
  PrintAt(c, 9, 17, "This utility will search the note field");
  PrintAt(c, 10, 17, "in all your records to find the group of");
  PrintAt(c, 11, 17, "characters you enter below. You may enter an ");
  PrintAt(c, 12, 17, "entire word, or just the first part of a word.");
  DrawBox(c, {.top = 16, .left = 15, .bottom = 18, .right = 63}, InfoBox(c, true));
  PrintAt(c, 17, 17, "Find what?: ");
  // Whatever key ends the field, the search runs with the text it holds.
  const std::string text =
      EditField(c, FieldMode::Text, s.searchText, 17, 31, 20, FieldStart::Suggestion).text;
  return ToUpperCase(c.console.codePage(), Trim(text));
}

void ShowCard(Session& s, const LedgerRecord& entry) {
  Canvas& c = s.canvas;
  c.console.beep();
  ClearWorkArea(c);
  DrawEntryCard(s, entry, 15);
}

std::string Progress(int r, int n) {
  return " Looking at record: " + RunningNumber(r) + " of " + RunningNumber(n);
}

bool EscWaiting(Console& con) {
  const std::optional<Key> key = con.poll();
  return key && !key->extended && key->code == keys::Esc;  // any other key is dropped
}

}  // namespace

bool NoteMatches(std::string_view note, std::string_view searchText, const CaseTables& fold) {
  // A text with a blank never matches (words hold none); an empty one
  // matches where a word is empty, right after a blank.
  if (searchText.empty()) return note.find(' ') != std::string_view::npos;
  if (searchText.find(' ') != std::string_view::npos) return false;
  const auto up = [&](char ch) { return fold.upper[static_cast<std::uint8_t>(ch)]; };
  // The text stands at the start of a word or one character into it. Only
  // places that hold its first character (in either case) are looked at;
  // that character is no blank, so such a place is a word's start when a
  // blank (or the note's start) comes before it, and a word's second
  // character when a non-blank comes before it that starts a word.
  const auto first = static_cast<char>(up(searchText[0]));
  const auto otherCase = static_cast<char>(fold.lower[static_cast<std::uint8_t>(first)]);
  const std::size_t n = searchText.size();
  for (std::size_t at = 0; at + n <= note.size(); ++at) {
    if (note[at] != first && note[at] != otherCase) continue;
    const bool wordStart = at == 0 || note[at - 1] == ' ';
    const bool secondOfWord = at >= 1 && note[at - 1] != ' ' && (at == 1 || note[at - 2] == ' ');
    if (!wordStart && !secondOfWord) continue;
    std::size_t i = 1;
    while (i < n && up(note[at + i]) == up(searchText[i])) ++i;
    if (i == n) return true;
  }
  return false;
}

void FindInNotes(Session& s) {
  Canvas& c = s.canvas;
  s.searchText = AskSearchText(s);
  DrawStatusStrip(c);

  // The records as the file holds them, read a part at a time into one
  // buffer: a note is looked at in place, and only an entry that is shown
  // is unpacked. Records partFirst.. are in `part`. Looking in place is
  // for speed: a scan of the largest ledger without a hit is the benchmark
  // line FindInNotes/32767 (target 10 ms); the parts keep the memory small.
  constexpr std::size_t L = kLedgerRecordLength;
  constexpr std::size_t kPartRecords = 2048;
  std::vector<std::uint8_t> part;
  int partFirst = 1;
  int n = static_cast<int>(ReadRecordFilePart(s.files, s.ledgerPath(), L, 1, kPartRecords, part));
  // The scan line; only the record number's digits change from one record
  // to the next.
  std::optional<CountLine> scanLine;
  const CaseTables& fold = CaseTablesOf(c.console.codePage());
  int lineCount = -1;  // the count scanLine was made for
  for (int r = 1; r <= n; ++r) {
    if (static_cast<std::size_t>(r - partFirst) >= part.size() / L) {
      partFirst = r;
      n = static_cast<int>(ReadRecordFilePart(s.files, s.ledgerPath(), L,
                                              static_cast<std::uint64_t>(r), kPartRecords, part));
      if (r > n) break;
    }
    const std::uint8_t* record = part.data() + static_cast<std::size_t>(r - partFirst) * L;
    if (EscWaiting(c.console)) return;
    if (n != lineCount) {
      scanLine.emplace(c, 23, 2, "Searching For -> " + s.searchText + " : Looking at record: ",
                       " of " + RunningNumber(n));
      lineCount = n;
    }
    scanLine->Show(r);
    if (!NoteMatches(
            std::string_view(reinterpret_cast<const char*>(record + kNoteOffset), kNoteWidth),
            s.searchText, fold))
      continue;
    const LedgerRecord entry = UnpackLedger(record);
    // The card and what follows it draw over the scan line.
    scanLine->Reset();

    ShowCard(s, entry);
    // The pointer in the bar's own colour, so that it does not show.
    const Selection choice = PointAndSelect(c, 1, 1, 1, c.colors[kAltBarBg], c.colors[kAltBarBg]);
    if (choice.is(Action::Escape)) return;
    if (choice.is(Action::F3)) {
      ClearWorkArea(c);
      // The editor may step to other entries; the scan goes on from this
      // one, which r follows should the ledger be rewritten meanwhile (to
      // the entry after it when it is gone).
      int edited = r;
      EditEntry(s, edited, r);
      ShowBar(s);
      ClearWorkArea(c);
      DrawStatusStrip(c);
      // The entry is read and scanned again: an edited entry that still
      // matches is shown again. The scan ends at the ledger's last entry now.
      --r;
      partFirst = r + 1;
      n = static_cast<int>(ReadRecordFilePart(
          s.files, s.ledgerPath(), L, static_cast<std::uint64_t>(partFirst), kPartRecords, part));
      continue;
    }
    ShowBar(s);
    DrawStatusStrip(c);
    PrintAt(c, 23, 5, "Searching For: " + s.searchText + Progress(r, n));
  }
}

}  // namespace coinspring
