#pragma once
// The name and version of the operating system, for the log and the diagnostics a player copies:
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64" or "Windows 10.0 (build 19045)".
#include <string>

namespace frostmarch {

std::string system_name();

}  // namespace frostmarch
