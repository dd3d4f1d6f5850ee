// A stand-in launcher: writes its own path to started.txt in its working folder (through a
// temporary file, so that a reader sees all or nothing). Bytes appended to this program tell two
// copies of it apart.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int main() {
  std::wstring own(MAX_PATH * 4, L'\0');
  own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
  const std::filesystem::path record = std::filesystem::current_path() / "started.txt";
  auto temporary = record;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    const auto text = std::filesystem::path(own).u8string();
    out << std::string(text.begin(), text.end());
  }
  std::filesystem::rename(temporary, record);
  return 0;
}
