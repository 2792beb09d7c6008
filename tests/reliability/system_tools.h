// The system's own tools (mkfs, mount, setfacl, chattr, losetup) run from a
// test: found where Debian installs them, their output kept for the
// failure message.
#ifndef TESTS_RELIABILITY_SYSTEM_TOOLS_H
#define TESTS_RELIABILITY_SYSTEM_TOOLS_H

#include <string>
#include <vector>

// The full path of `tool` in PATH or the sbin folders; "" when it is not
// installed.
std::string findTool(const std::string &tool);

struct ToolResult {
  int exitStatus = -1;  // -1: missing, or ended by a signal
  std::string output;   // standard output and error together
};

// Runs argv[0], found by findTool, with the rest as its arguments.
ToolResult runTool(const std::vector<std::string> &argv);

#endif
