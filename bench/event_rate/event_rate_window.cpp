// The launcher window with the benchmark's event source (see event_source.hpp) and the in-page
// measurement of measure.js, started once the page shows its main layout. Run under a display
// (xvfb-run); run.js --window does that.
//
//   event_rate_window MEASURE_JS EVENT RATE COUNT
//
// Prints the page's result as one JSON line, then exits.
#include <cstdio>
#include <iostream>

#include "app/command_table.hpp"
#include "core/files.hpp"
#include "event_source.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

using namespace frostmarch;
using nlohmann::json;

CommandSpec report_command() {
  return {"bench_report", {"result"}, [](const CommandContext& context, const CommandArgs& args) -> Result<json> {
            std::cout << args.at("result") << std::endl;
            context.platform.exit_process(0);
            return json(nullptr);  // not reached
          }};
}

std::string starter_script(const std::string& event_name, const std::string& rate, const std::string& count) {
  const json options = {{"eventName", event_name}, {"rate", std::stoull(rate)}, {"count", std::stoull(count)}};
  return "const started = setInterval(async () => {\n"
         "  if (!document.querySelector('.main-layout.visible')) return;\n"
         "  clearInterval(started);\n"
         "  const result = await window.measureEventRate(" + options.dump() + ");\n"
         "  await window.frostmarch.invoke('bench_report', { result: JSON.stringify(result) });\n"
         "}, 100);\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: event_rate_window MEASURE_JS EVENT RATE COUNT\n";
    return 2;
  }
  auto measure = read_whole_file(argv[1]);
  if (!measure) {
    std::cerr << argv[1] << ": " << measure.error() << "\n";
    return 1;
  }
  auto table = launcher_commands();
  table.push_back(bench::emit_events_command(argv[2]));
  table.push_back(report_command());
  GtkShell shell(std::move(table));
  shell.add_page_script(*measure + "\n" + starter_script(argv[2], argv[3], argv[4]));

  if (auto ran = shell.run(); !ran) {
    std::cerr << ran.error() << "\n";
    return 1;
  }
  return 0;
}
