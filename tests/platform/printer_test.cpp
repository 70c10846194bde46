#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_waits.h"

namespace coinspring {
namespace {

using test::TempDir;

std::string Text(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// The mode is set after the file is written, so the umask has no say in it. This matters because
// the execute bit decides between a device and a command.
void MakeFile(const std::filesystem::path& file, const std::string& text, mode_t mode) {
  std::ofstream(file, std::ios::binary) << text;
  ::chmod(file.c_str(), mode);
}

// Whether a live process has `text` in its command line.
bool ProcessNaming(const std::string& text) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    if (test::ReadText(entry.path() / "cmdline").find(text) != std::string::npos) return true;
  }
  return false;
}

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
 public:
  // The old value is copied before the variable is changed, as the pointer from getenv may not
  // survive that. An empty old_ means the variable was unset, which is different from set to an
  // empty string.
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  // Guards in one scope end in reverse order, so two on the same variable unwind correctly: the
  // later one puts back the value of the earlier, which then puts back the original.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  // A copy would restore the variable a second time, possibly in the middle of another test.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// What the user is told of a printout: nothing when it went out.
std::string Told(const std::optional<PrinterFailure>& failure) {
  return failure ? failure->told() : "";
}

TEST(PrinterPort, NamesOfThePorts) {
  struct Case {
    const char* name;
    std::optional<int> port;
  };
  // A port is LPT in either case, one digit from 1 to 3 and at most one colon. Anything before or
  // after that makes it an ordinary name, such as LPT1.txt.
  const Case cases[] = {
      {"LPT1", 1},
      {"LPT2", 2},
      {"LPT3", 3},
      {"lpt2", 2},
      {"Lpt3", 3},
      {"LPT1:", 1},
      {"lpt3:", 3},
      {"LPT4", std::nullopt},
      {"LPT0", std::nullopt},
      {"LPT", std::nullopt},
      {"LPT1::", std::nullopt},
      {"LPT12", std::nullopt},
      {"XPT1", std::nullopt},
      {"", std::nullopt},
      {"LPT1.txt", std::nullopt},
      {" LPT1", std::nullopt},
      {"COM1:", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterPortOf(c.name), c.port) << c.name;
  EXPECT_EQ(PrinterPortName(2), "LPT2");
}

TEST(PrinterPort, RouteFollowsTheSetting) {
  TempDir dir;
  const auto device = dir / "printer.out";
  MakeFile(device, "", 0644);
  const auto script = dir / "print.sh";
  MakeFile(script, "#!/bin/sh\ncat >/dev/null\n", 0755);

  // Unset or empty: the spooler.
  EXPECT_EQ(RouteOfPort(1, nullptr).kind, PrinterRoute::Kind::Command);
  EXPECT_EQ(RouteOfPort(1, nullptr).target, "lp");
  EXPECT_EQ(RouteOfPort(2, "").target, "lp");
  // A path that exists and is not executable: a device.
  EXPECT_EQ(RouteOfPort(1, device.c_str()).kind, PrinterRoute::Kind::Device);
  EXPECT_EQ(RouteOfPort(1, device.c_str()).target, device.string());
  EXPECT_EQ(RouteOfPort(1, "/dev/null").kind, PrinterRoute::Kind::Device);
  // An executable file or any other text: a command.
  EXPECT_EQ(RouteOfPort(1, script.c_str()).kind, PrinterRoute::Kind::Command);
  EXPECT_EQ(RouteOfPort(3, "lpr -P office").kind, PrinterRoute::Kind::Command);
  EXPECT_EQ(RouteOfPort(3, "lpr -P office").target, "lpr -P office");
  const auto missing = dir / "no-such-device";
  // A mistyped device path is therefore not reported here; it is taken as a command and fails when
  // a job is sent.
  EXPECT_EQ(RouteOfPort(1, missing.c_str()).kind, PrinterRoute::Kind::Command);

  // Each port reads its own variable.
  ScopedEnv lpt2("COINSPRING_LPT2", device.string());
  ScopedEnv lpt3("COINSPRING_LPT3", "");
  // This overload takes no setting and looks the variable up itself, so the guards above must
  // still be in scope.
  EXPECT_EQ(RouteOfPort(2).kind, PrinterRoute::Kind::Device);
  EXPECT_EQ(RouteOfPort(3).target, "lp");
}

TEST(PrinterPort, CommandGetsTheTextOnItsInputAndItsOutputGoesNowhere) {
  TempDir dir;
  const auto out = dir / "job";
  const auto where = dir / "stdout";
  // A form feed and a byte above 127 are included to show that the job arrives byte for byte, with
  // its line ends unchanged.
  const std::string text = "line 1\r\nline 2 \xB1|\r\n\x0C\r\n";
  // In the command substitution standard output is a pipe, but $$ is still the number of the outer
  // shell, so the link read is that shell's own output. The cat comes first and reads the input to
  // its end.
  const std::string command = "cat > '" + out.string() + "'; t=$(readlink /proc/$$/fd/1);" +
                              " printf '%s\\n' \"$t\" > '" + where.string() +
                              "'; echo noise; echo more >&2";
  EXPECT_EQ(SendToCommand(command, text), std::nullopt);
  EXPECT_EQ(Text(out), text);
  EXPECT_EQ(Text(where), "/dev/null\n");
}

TEST(PrinterPort, LongTextToACommandThatReadsNothingDoesNotEndTheProgram) {
  // The command exits without reading: the pipe breaks under the writer.
  const std::string text(4 << 20, 'x');
  EXPECT_EQ(SendToCommand("exit 0", text), std::nullopt);
  EXPECT_EQ(Told(SendToCommand("exit 2", text)), "Device fault (\"exit\" exit status 2)");
}

// A spooler that is missing or cannot be run does not answer; one that
// fails is faulty. The cause names the command by its first word.
TEST(PrinterPort, FailingCommandsGiveThePrinterFailureTextsAndTheirCause) {
  TempDir dir;
  MakeFile(dir / "p.sh", "#!/bin/sh\ncat >/dev/null\n", 0644);  // not executable
  struct Case {
    std::string command;
    std::string_view text;
    std::string cause;
  };
  const Case cases[] = {
      {"coinspring-no-such-spooler", kDeviceTimeout, "\"coinspring-no-such-spooler\" not found"},
      {"coinspring-a-spooler-of-a-very-long-name -P x", kDeviceTimeout,
       "\"coinspring-a-spooler-of-a-very-l...\" not found"},
      {(dir / "p.sh").string(), kDeviceTimeout,
       "\"" + (dir / "p.sh").string() + "\" cannot be run"},
      {"cat >/dev/null; exit 1", kDeviceFault, "\"cat\" exit status 1"},
      {"  lpr-of-mine;exit 3", kDeviceFault, "\"lpr-of-mine\" exit status 3"},
      {"kill -9 $$", kDeviceFault, "\"kill\" ended by signal 9"},
  };
  for (const Case& c : cases) {
    const std::optional<PrinterFailure> f = SendToCommand(c.command, "x\r\n");
    ASSERT_TRUE(f) << c.command;
    EXPECT_EQ(f->text, c.text) << c.command;
    EXPECT_EQ(f->cause, c.cause) << c.command;
    EXPECT_EQ(f->told(), std::string(c.text) + " (" + c.cause + ")");
  }
}

TEST(PrinterPort, ACommandThatHangsIsStoppedAsATimeout) {
  TempDir dir;
  const auto marker = dir / "still-running";
  // The command and what it started are ended: the child of the shell does
  // not write its marker after the timeout.
  const std::string command = "(sleep 1; touch '" + marker.string() + "') & sleep 30";
  EXPECT_EQ(Told(SendToCommand(command, "x\r\n", std::chrono::milliseconds(300))),
            "Device timeout (\"sleep\" did not finish in 1 s)");
  // Every process of the command goes (a zombie's command line is empty);
  // one that was missed would write the marker before it went.
  const auto deadline = std::chrono::steady_clock::now() + test::Scaled(std::chrono::seconds(5));
  while (ProcessNaming(marker.string()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(ProcessNaming(marker.string())) << "a process of the command is left";
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(PrinterPort, DeviceFileGetsTheTextAtItsEnd) {
  TempDir dir;
  const auto device = dir / "lp0";
  MakeFile(device, "earlier job\r\n", 0644);
  EXPECT_EQ(SendToDevice(device.string(), "A\r\n\x0C\r\n"), std::nullopt);
  EXPECT_EQ(Text(device), "earlier job\r\nA\r\n\x0C\r\n");

  EXPECT_EQ(Told(SendToDevice((dir / "missing").string(), "A")),
            "Device timeout (" + (dir / "missing").string() + " not found)");
  EXPECT_EQ(Told(SendToDevice(dir.path().string(), "A")),
            "Device fault (" + dir.path().string() + ")");
}

TEST(PrinterPort, PrintOnPortTakesTheRouteOfItsVariable) {
  TempDir dir;
  const auto device = dir / "port2";
  MakeFile(device, "", 0600);
  const auto job = dir / "port3";
  ScopedEnv lpt2("COINSPRING_LPT2", device.string());
  ScopedEnv lpt3("COINSPRING_LPT3", "cat > '" + job.string() + "'");
  ScopedEnv lpt1("COINSPRING_LPT1", "exit 5");
  EXPECT_EQ(PrintOnPort(2, "two\r\n"), std::nullopt);
  EXPECT_EQ(PrintOnPort(3, "three\r\n"), std::nullopt);
  EXPECT_EQ(Told(PrintOnPort(1, "one\r\n")), "Device fault (\"exit\" exit status 5)");
  EXPECT_EQ(Text(device), "two\r\n");
  EXPECT_EQ(Text(job), "three\r\n");
}

TEST(PrinterPort, TheSpoolerIsFoundOnThePath) {
  TempDir dir;
  const auto job = dir / "spooled";
  MakeFile(dir / "lp", "#!/bin/sh\ncat > '" + job.string() + "'\n", 0755);
  ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
  ScopedEnv lpt1("COINSPRING_LPT1", "");
  EXPECT_EQ(PrintOnPort(1, "spooled text\r\n"), std::nullopt);
  EXPECT_EQ(Text(job), "spooled text\r\n");

  // Without a spooler the printer does not answer, and the spooler is named.
  ScopedEnv noPath("PATH", (dir / "empty").string());
  EXPECT_EQ(PrintOnPort(1, "x"), (PrinterFailure{"Device timeout", "\"lp\" not found"}));
}

}  // namespace
}  // namespace coinspring
