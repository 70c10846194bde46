#include "reports/file_browser.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger/work_files.h"
#include "platform/case_fold.h"
#include "platform/cp437.h"
#include "platform/editor.h"
#include "platform/printer.h"
#include "reports/external_editor.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/text.h"
#include "settings/personal_settings.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTitle = "                          Ferncastleton FILE BROWSER";
constexpr std::string_view kKeyLine =
    "           PGUP - PGDN - ARROWS - HOME - END - ESC - P PRINT - E EDIT ";
constexpr std::string_view kInputPastEnd = "Input past end of file";
// More lines than a window position can count are not shown.
constexpr std::uint64_t kMaxLines = 1 << 30;

// The lines of the browsed file, read afresh.
std::vector<std::string> ReadLines(Session& s, const fs::path& file) {
  return ReadBrowsedLines(s.files, file);
}

class Browser {
 public:
  Browser(Session& s, const fs::path& file, int windowSize)
      : s_(s),
        c_(s.canvas),
        file_(file.is_absolute() ? file : s.dataDir / file),
        work_(s.files, s.dataDir, s.scratchFile(std::string(kBrowserWorkFile))),
        window_(windowSize < 1 ? 1 : windowSize) {}

  // Editor and Hide come back here after deleting the work file, and the next view() rebuilds it.
  // Changes saved in the editor therefore show at once, with the window back at the first line.
  void run() {
    for (;;) {
      switch (view()) {
        case Next::Leave:
          return;
        case Next::Editor:
          editor();
          break;
        case Next::Hide:
          hide();
          break;
      }
    }
  }

 private:
  enum class Next { Leave, Editor, Hide };

  void mainColors() { SetColor(c_, c_.colors[kMainScreenFg], c_.colors[kMainScreenBg]); }
  void barColors() { SetColor(c_, c_.colors[kMainBarFg], c_.colors[kMainBarBg]); }
  // Blanks the row in the colours set last, so the caller picks the colours before the call.
  void clearRow(int row) {
    GotoXY(c_, row, 1);
    WriteRepeated(c_, ' ', kScreenCols);
  }

  // Reading, then Viewing until a key leaves it.
  Next view() {
    first_ = 1;
    last_ = window_;
    mainColors();
    ClearScreen(c_);
    barColors();
    clearRow(24);
    clearRow(25);
    PrintAt(c_, 24, 1, kTitle);
    PrintAt(c_, 25, 1, kKeyLine);

    try {
      read();
    } catch (const StoreError& e) {
      fail(e.what());
      return Next::Leave;
    }
    for (;;) {
      try {
        redraw();
      } catch (const StoreError& e) {
        fail(e.what());
        return Next::Leave;
      }
      if (std::optional<Next> next = keys()) return *next;
    }
  }

  void read() {
    const std::vector<std::string> lines = ReadLines(s_, file_);
    if (lines.empty()) throw StoreError(file_, std::string(kInputPastEnd));
    barColors();
    clearRow(1);
    PrintAt(c_, 1, 1, ScreenLine(lines.front(), c_.console.codePage()));
    mainColors();

    std::vector<std::uint8_t> records;
    records.reserve((lines.size() - 1) * kBrowserLineWidth);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string record = BrowserRecord(lines[i], c_.console.codePage());
      records.insert(records.end(), record.begin(), record.end());
    }
    work_.Write(records);
    // The line count is the work file's number of records.
    const RecordFileShape shape = InspectRecordFile(s_.files, work_.path(), kBrowserLineWidth);
    count_ = static_cast<int>(std::min<std::uint64_t>(shape.wholeRecords, kMaxLines));
  }

  void redraw() {
    if (first_ < 1) first_ = 1;
    if (last_ < first_) return;
    mainColors();
    const auto span = static_cast<std::size_t>(last_ - first_ + 1);
    const std::vector<std::uint8_t> bytes = ReadFileRange(
        s_.files, work_.path(), static_cast<std::uint64_t>(first_ - 1) * kBrowserLineWidth,
        span * kBrowserLineWidth);
    for (std::size_t k = 0; k < span; ++k) {
      GotoXY(c_, 2 + static_cast<int>(k), 1);
      for (std::size_t i = 0; i < kBrowserLineWidth; ++i) {
        const std::uint8_t ch = bytes[k * kBrowserLineWidth + i];
        // Past the end of the work file the record is empty: a blank row.
        WriteRepeated(c_, ch == 0 ? ' ' : ch, 1);
      }
    }
  }

  // Waits for keys until one moves the window (nothing returned: redraw) or
  // leaves Viewing.
  std::optional<Next> keys() {
    for (;;) {
      const Key key = c_.console.wait();
      if (key.extended) {
        switch (key.code) {
          case scan::Home:
            first_ = 1;
            last_ = window_;
            return std::nullopt;
          case scan::End:
            last_ = count_;
            first_ = count_ - window_ + 1;
            return std::nullopt;
          case scan::PgDn:
            first_ += window_;
            last_ += window_;
            if (last_ > count_) {
              last_ = count_;
              first_ = count_ - window_ + 1;
            }
            return std::nullopt;
          case scan::PgUp:
            first_ -= window_;
            last_ -= window_;
            if (first_ < 1) {
              first_ = 1;
              last_ = window_;
            }
            return std::nullopt;
          case scan::Down:
            ++first_;
            ++last_;
            return std::nullopt;
          case scan::Up:
            --first_;
            --last_;
            if (first_ < 1) {
              first_ = 1;
              last_ = window_;
            }
            return std::nullopt;
          case scan::Left:
            return leave();
          default:
            continue;
        }
      }
      const std::uint8_t ch = key.code;
      switch (AsciiUpper(static_cast<char>(ch))) {
        case 'P':
          if (!print()) return Next::Leave;
          return std::nullopt;
        case keys::Esc:
          return leave();
        case 'E':
          return Next::Editor;
        case 'H':
          return Next::Hide;
        default:
          continue;
      }
    }
  }

  Next leave() {
    work_.Remove();
    mainColors();
    ClearScreen(c_);
    return Next::Leave;
  }

  // The port menu, then the printout. A printer that fails is told and the
  // browser stays; false when the browsed file could not be read again (the
  // failure exit was taken).
  bool print() {
    DrawBox(c_, {.top = 11, .left = 5, .bottom = 15, .right = 22},
            {.fg = c_.colors[kInfoBoxFg], .bg = c_.colors[kInfoBoxBg]});
    for (int port = 1; port <= kPrinterPorts; ++port)
      PrintAt(c_, 11 + port, 9, PrinterPortName(port));
    Selection choice;
    do choice = PointAndSelect(c_, 12, 7, 14, c_.colors[kNegativeAmounts], c_.colors[kInfoBoxBg]);
    while (!choice.is(Action::Escape) && !(choice.isRow() && choice.row >= 12 && choice.row <= 14));
    mainColors();
    if (choice.is(Action::Escape)) return true;

    const int port = choice.row - 11;
    std::optional<PrinterFailure> failure;
    try {
      failure = PrintOnPort(port, PrintoutOf(ReadLines(s_, file_)));
    } catch (const StoreError& e) {
      fail(e.what());
      return false;
    }
    if (failure) tellPrinterFailure(port, *failure);
    return true;
  }

  // Where the failure exit writes, the printer's failure text, the port
  // and the cause ("Device timeout: LPT1 ("lp" not found)") on a row
  // blanked to its end; the beep and a pause, then the window is drawn
  // again.
  void tellPrinterFailure(int port, const PrinterFailure& f) {
    c_.console.beep();
    mainColors();
    std::string text = f.text + ": " + PrinterPortName(port);
    if (!f.cause.empty()) text += " (" + f.cause + ")";
    PrintAt(c_, 12, 20,
            PadField(FromUtf8(c_.console.codePage(), text),
                     static_cast<std::size_t>(kScreenCols - 19)));
    c_.console.pause(2);
  }

  void editor() {
    work_.Remove();
    mainColors();
    ClearScreen(c_);
    RunExternalEditor(s_, EditorCommandLine(s_.editorCommand, s_.dataDir, file_));
  }

  // The work file goes before the screen is locked.
  void hide() {
    work_.Remove();
    HideScreen(s_);
  }

  // The failure exit: the beep, the text and the browsed file's name (also
  // when the work file failed), a pause.
  void fail(const std::string& text) {
    work_.Remove();
    c_.console.beep();
    mainColors();
    PrintAt(c_, 12, 20, text + ": " + ShownName(s_.dataDir, file_));
    EndLine(c_);
    c_.console.pause(2);
  }

  Session& s_;
  Canvas& c_;
  const fs::path file_;
  WorkFile work_;
  const int window_;
  // The first and last record in the window, counted from 1 and both included. keys() may leave
  // first_ below 1; redraw() corrects it.
  int first_ = 1, last_ = 1;
  // Records in the work file, so the heading line is not counted.
  int count_ = 0;
};

}  // namespace

void BrowseFile(Session& s, const fs::path& file, int windowSize) {
  // However the browser is left, even by an exception, its work file goes
  // with it.
  Browser(s, file, windowSize).run();
}

}  // namespace coinspring
