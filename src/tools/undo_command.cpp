/*
 * Takes back the latest change of the books, or makes it again, after asking the user, and builds
 * the texts that name such changes. The command first looks at what can be undone, then asks, and
 * touches the files only after a yes. Refusals go to a short timed box, store errors to the
 * failure box, and either one ends the command.
 */
#include "tools/undo_command.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ledger/conventions.h"
#include "ledger/currency.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"

namespace coinspring {

namespace {

// The widest text of a one-line box: with its frame, its margins and its
// shadow it fills the 80 columns.
constexpr std::size_t kMostText = 72;

// `text` cut to `most` characters, "..." telling where.
std::string Cut(std::string text, std::size_t most) {
  // `most` must be at least 3, or the unsigned subtraction wraps round; the dots count towards the
  // limit.
  if (text.size() > most) text = text.substr(0, most - 3) + "...";
  return text;
}

void TellInBox(Session& s, std::string text) {
  Canvas& c = s.canvas;
  text = Cut(std::move(text), kMostText);
  // Two columns on each side hold frame and margin: a text of 72 gives a box 76 wide.
  const int left = CenteredColumn(text.size() + 4);
  DrawBox(
      c, {.top = 15, .left = left, .bottom = 17, .right = left + static_cast<int>(text.size()) + 3},
      {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 16, left + 2, text);
  c.console.beep();
  c.console.pause(2);
}

}  // namespace

UndoableChange YearChange(Session& s) { return UndoableChange::OfYear(s.files, s.dataDir, s.year); }

std::string EntryText(const Session& s, const LedgerRecord& entry) {
  // An amount of -1250 is named as 12.50.
  const Currency amount = entry.amount < 0 ? -entry.amount : entry.amount;
  std::string text = ShownDate(entry.date.str(), s.conventions.dates) + " " +
                     std::string(Trim(entry.code.str())) + " " +
                     std::string(Trim(FormatNumber(amount, 13, false, s.conventions.decimalMark)));
  // A blank note adds nothing, so the text never ends in a space.
  const std::string note(Trim(entry.note.str()));
  if (!note.empty()) text += " " + note;
  return text;
}

void UndoCommand(Session& s) {
  Canvas& c = s.canvas;
  UndoOffer offer;
  try {
    offer = LookAtUndo(s.files, s.dataDir);
  } catch (const StoreError& e) {
    ShowFailure(c, e.what(), e.path().filename().string());
    return;
  }
  if (offer.kind != UndoOffer::Kind::kUndo && offer.kind != UndoOffer::Kind::kRedo) {
    TellInBox(s, RefusalText(offer));
    return;
  }
  const std::string ask = offer.kind == UndoOffer::Kind::kUndo ? "Undo: " : "Redo: ";
  const std::string tail = "? (y/N)";
  // Only the change's name is shortened, so the choices stay readable: 72 - 6 - 7 leaves it 59
  // characters.
  const std::string question = ask + Cut(offer.what, kMostText - ask.size() - tail.size()) + tail;
  const int left = CenteredColumn(question.size() + 4);
  DrawBox(c,
          {.top = 15,
           .left = left,
           .bottom = 17,
           .right = left + static_cast<int>(question.size()) + 3},
          {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 16, left + 2, question);
  if (ReadAnswer(c) != 'Y') return;
  try {
    UndoLastChange(s.files, s.dataDir);
  } catch (const UndoRefused& e) {
    // The undo can still refuse after the look above had offered it.
    TellInBox(s, e.what());
  } catch (const StoreError& e) {
    ShowFailure(c, e.what(), e.path().filename().string());
  }
}

}  // namespace coinspring
