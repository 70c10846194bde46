// The printer ports LPT1, LPT2 and LPT3 as text outputs. Linux has no such
// ports, so each one is routed: by default to the system's print spooler
// (the `lp` command of CUPS); the environment variable COINSPRING_LPT1 (2, 3)
// routes its port elsewhere instead:
//
//   COINSPRING_LPT1=/dev/usb/lp0          a path that exists and is not
//                                         executable: the text is written to
//                                         it (a device, or a file it is
//                                         appended to)
//   COINSPRING_LPT2='lpr -P office'       anything else: a command run by
//                                         /bin/sh with the text on its
//                                         standard input
//
// A command's output is discarded (it would land on the full-screen display).
// The text goes out in one piece, as one print job.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace coinspring {

inline constexpr int kPrinterPorts = 3;

// The standard failure texts of a printer. A spooler or command that cannot
// be started (or does not finish in time) is a printer that does not
// answer; one that fails, or a device that refuses the text, a faulty one.
inline constexpr std::string_view kDeviceTimeout = "Device timeout";
inline constexpr std::string_view kDeviceFault = "Device fault";

// The port (1 to 3) that a destination name names: "LPT1" to "LPT3", also
// with a colon after it ("LPT1:") and in any case; nothing for other names.
std::optional<int> PrinterPortOf(std::string_view name);

// "LPT1" for 1.
std::string PrinterPortName(int port);

// Where a port's text goes.
struct PrinterRoute {
  enum class Kind { Command, Device };
  Kind kind = Kind::Command;
  std::string target;  // the command line, or the path of the device
};

// The route of port 1 to 3 given the value of its environment variable
// (null or empty: the spooler).
PrinterRoute RouteOfPort(int port, const char* setting);
// The route of port 1 to 3 under the current environment.
PrinterRoute RouteOfPort(int port);

// The command that reaches the spooler.
inline constexpr std::string_view kSpoolerCommand = "lp";

// How long a command may take to take the text and finish.
inline constexpr std::chrono::milliseconds kPrinterTimeout{60000};

// Why a printout did not go out: the standard failure text and what
// happened, in words for the user.
struct PrinterFailure {
  std::string text;   // kDeviceTimeout, kDeviceFault or "Permission denied"
  std::string cause;  // "\"lp\" not found", "\"lp\" exit status 1", "/dev/usb/lp0"
  // "Device timeout (\"lp\" not found)".
  std::string told() const;
  bool operator==(const PrinterFailure&) const = default;
};

// Sends the text to port 1 to 3 along its route. Returns nothing when the
// text was delivered.
std::optional<PrinterFailure> PrintOnPort(int port, std::string_view text);

// The two ways of delivery, for the routes above and for tests.
// Runs `command` through /bin/sh with the text on its standard input and its
// output discarded; it must exit with status 0 within `timeout` (else it and
// what it started are killed). The cause names the command by its first
// word: not found or not runnable (the shell's status 127 or 126: a
// timeout, as a printer that does not answer), its exit status or signal
// (a fault), or that it did not finish in time (a timeout).
std::optional<PrinterFailure> SendToCommand(const std::string& command, std::string_view text,
                                            std::chrono::milliseconds timeout = kPrinterTimeout);
// Writes the text to an existing file or device, at its end. The cause
// names the device.
std::optional<PrinterFailure> SendToDevice(const std::string& path, std::string_view text);

}  // namespace coinspring
