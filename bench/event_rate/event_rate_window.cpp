// The launcher window with the benchmark's event source (see event_source.hpp) and the in-page
// measurement of measure.js, started once the page shows its main layout. Run under a display
// (xvfb-run); run.js --window does that.
//
//   event_rate_window MEASURE_JS EVENT RATE COUNT
//
// Prints the page's result as one JSON line, then exits.
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "core/files.hpp"
#include "event_source.hpp"
#include "shell/gtk/app_description.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

using namespace frostmarch;
using nlohmann::json;

constexpr std::size_t kDescriptionStackBytes = 8 * 1024 * 1024;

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
  GtkShell shell;
  shell.manage(std::make_shared<AppState>());
  auto table = launcher_commands();
  table.push_back(bench::emit_events_command(argv[2]));
  table.push_back(report_command());
  shell.set_command_handler(Dispatcher(std::move(table)));
  shell.add_page_script(*measure + "\n" + starter_script(argv[2], argv[3], argv[4]));

  std::optional<Result<AppDescription>> description;
  if (!run_on_large_stack(
          kDescriptionStackBytes,
          [](void* out) { static_cast<decltype(description)*>(out)->emplace(build_app_description()); }, &description) ||
      !description->ok()) {
    std::cerr << "cannot describe the window\n";
    return 1;
  }
  if (auto ran = shell.run(description->value()); !ran) {
    std::cerr << ran.error() << "\n";
    return 1;
  }
  return 0;
}
