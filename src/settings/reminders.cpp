#include "settings/reminders.h"

#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/personal_settings.h"

namespace coinspring {

void ShowReminders(Session& s) {
  PersonalRecord record = s.personal;
  try {
    record = ReadPersonalRecord(s.dataPath(std::string(kPersonalFileName)));
  } catch (const StoreError&) {
    // The settings in memory are shown when the file cannot be read.
  }
  DrawBox(s, 4, 10, 17, 68, 0, 2, s.colors[kMainScreenFg], s.colors[kMainScreenBg], 1);
  PrintAt(s, 4, 13, " Don't Forget... ");
  for (int slot = 1; slot <= kReminderSlots; ++slot)
    PrintAt(s, 5 + slot, 14, record.reminderDate(slot) + " " + record.reminderText(slot));
  PrintAt(s, 17, 13, " Today is: " + s.clock.today() + " ");
  if (s.commandTailEmpty)
    PrintAt(s, 20, 14, " No editor specified on command line. Will try: " + s.editorCommand + " ");
  PrintAt(s, 22, 21, " Press F10 at main screen to run SETUP ");
  PrintAt(s, 23, 21, "   Press any key to clear this screen  ");
  s.console.wait();
}

}  // namespace coinspring
