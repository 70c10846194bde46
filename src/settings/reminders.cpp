/*
 * Paints the reminders and today's date over the current screen and blocks until a key is pressed.
 * LoadPersonalSettings must store the record and its colours in the session first, because both
 * are taken from there.
 */
#include "settings/reminders.h"

#include "ledger/conventions.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/text.h"

namespace coinspring {

void ShowReminders(Session& s) {
  Canvas& c = s.canvas;
  // The record was read from the settings file just before.
  const PersonalRecord& record = s.personal;
  DrawBox(c, {.top = 4, .left = 10, .bottom = 17, .right = 68},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .shadow = true});
  PrintAt(c, 4, 13, " Don't Forget... ");
  // Slots count from 1, so the first lands on row 6, inside the frame that starts at row 4.
  for (int slot = 1; slot <= kReminderSlots; ++slot)
    PrintAt(c, 5 + slot, 14,
            ShownDate(record.reminderDate(slot), s.conventions.dates) + " " +
                record.reminderText(slot));
  PrintAt(c, 17, 13, " Today is: " + ShownDate(s.clock.today(), s.conventions.dates) + " ");
  if (s.commandTailEmpty)
    PrintAt(c, 20, 14, " No editor specified on command line. Will try: " + s.editorCommand + " ");
  PrintAt(c, 22, 21, " Press F10 at main screen to run SETUP ");
  PrintAt(c, 23, 21, "   Press any key to clear this screen  ");
  c.console.wait();
}

}  // namespace coinspring
