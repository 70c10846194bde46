// Points a printer port at a file or command for one test, through the
// port's environment setting.
#pragma once

#include <cstdlib>
#include <string>

namespace coinspring::test {

class PortSetting {
 public:
  PortSetting(int port, const std::string& value) : name_("COINSPRING_LPT" + std::to_string(port)) {
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~PortSetting() { ::unsetenv(name_.c_str()); }
  PortSetting(const PortSetting&) = delete;
  PortSetting& operator=(const PortSetting&) = delete;

 private:
  std::string name_;
};

}  // namespace coinspring::test
