#pragma once
// The benchmark's event source: a page call, bench_emit_events, that starts a worker sending
// progress events at a fixed rate. The worker times every send, so the figure shows whether
// delivery to the page ever holds the worker up; it reports on stderr when done.
#include <string>

#include "commands/command.hpp"

namespace frostmarch::bench {

// The command that emits `count` events named `event_name` at `rate` per second, each as one
// 64 KiB step of a download, then "download-full-client-done".
CommandSpec emit_events_command(std::string event_name);

}  // namespace frostmarch::bench
