#pragma once
// The program's command line as UTF-8 words. On Windows the narrow argv that main receives is in
// the system's code page and loses what it cannot show (a folder named in Cyrillic on a Western
// system), so the words are read again from the wide command line.
#include <string>
#include <vector>

namespace frostmarch {

// Every word after the program's name.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace frostmarch
