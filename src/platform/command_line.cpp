/*
 * Builds the argument list from the system's wide command line on Windows and from argv elsewhere,
 * leaving out the first word.
 */
#include "platform/command_line.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/win32_text.hpp"
#endif

namespace frostmarch {

#ifdef _WIN32
std::vector<std::string> command_line_arguments(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // When the split fails, words is null and the list stays empty.
  for (int i = 1; words && i < count; ++i) arguments.push_back(win32::narrow(words[i]));
  LocalFree(words);
  return arguments;
}
#else
std::vector<std::string> command_line_arguments(int argc, char** argv) {
  // With argc 0 both ends are argv, giving an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}
#endif

}  // namespace frostmarch
