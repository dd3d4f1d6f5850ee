// A stand-in for Wow.exe: writes its working folder and its arguments, one a line, to the file
// that its last argument names (through a temporary file, so that a reader sees all or nothing).
#include <filesystem>
#include <fstream>

#include "core/files.hpp"
#include "platform/command_line.hpp"

int main(int argc, char** argv) {
  const auto args = frostmarch::command_line_arguments(argc, argv);
  if (args.empty()) return 2;
  const auto record = frostmarch::utf8_path(args.back());
  auto temporary = record;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    const auto folder = std::filesystem::current_path().u8string();
    out << std::string(folder.begin(), folder.end()) << "\n";
    for (std::size_t i = 0; i + 1 < args.size(); ++i) out << args[i] << "\n";
  }
  std::filesystem::rename(temporary, record);
  return 0;
}
