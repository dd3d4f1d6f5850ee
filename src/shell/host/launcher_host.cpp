/*
 * Runs page calls in two ways over one dispatcher and context: submit() hands them to a pool,
 * answer() runs them on the caller's thread. Both heed stopping_: submit() drops new calls, and
 * answer() exposes the flag through a StopScope.
 */
#include "shell/host/launcher_host.hpp"

#include "commands/bridge_call.hpp"
#include "core/stop_scope.hpp"

namespace frostmarch {

LauncherHost::LauncherHost(std::vector<CommandSpec> commands, Platform& platform, std::shared_ptr<EventSink> events)
    : dispatcher_(std::move(commands)),
      workers_(platform, state_),
      context_{platform, std::move(events), state_, workers_},
      page_(launcher_page_files()) {}

LauncherHost::~LauncherHost() { stop(); }

Result<std::string> LauncherHost::bridge_script(std::string_view key) {
  auto script = AssetTable(launcher_bridge_files()).lookup(key);
  if (!script) return make_error("the bridge script is not embedded");
  if (!script->ok()) return make_error("the bridge script cannot be read: " + script->error());
  return std::move(*script).value();
}

void LauncherHost::submit(std::string call_text, CallPool::ReplyHandler on_reply) {
  if (stopping_) return;
  if (!calls_) calls_.emplace(dispatcher_, context_);  // a window kind that never submits has no pool threads
  calls_->submit(std::move(call_text), std::move(on_reply));
}

Reply LauncherHost::answer(std::string_view call_text) {
  const StopScope scope([this] { return stopping_.load(); });
  return run_bridge_call(dispatcher_, context_, call_text);
}

void LauncherHost::stop_calls() { stopping_ = true; }

void LauncherHost::stop() {
  // The pool ends before the workers because a call under way can still reach workers_ through
  // context_. A second stop(), such as the destructor's, finds calls_ already empty.
  stop_calls();
  calls_.reset();
  workers_.stop();
}

}  // namespace frostmarch
