#pragma once
// A command that ends the launcher (the self-update, once the new release is in place) would, in
// the web shell, cut its own HTTP reply off: the page would hear a failed call. This platform lets
// the call finish instead; the web shell answers it and then stops serving with that status.
#include "platform/platform.hpp"

namespace frostmarch {

// Thrown out of a command by ExitAfterReplyPlatform::exit_process.
struct ExitAfterReply {
  int status;
};

class ExitAfterReplyPlatform : public Platform {
 public:
  explicit ExitAfterReplyPlatform(Platform& system) : system_(system) {}

  Result<std::filesystem::path> executable_path() const override { return system_.executable_path(); }
  std::optional<std::string> environment(const std::string& name) const override { return system_.environment(name); }
  ScreenSize primary_screen_size() const override { return system_.primary_screen_size(); }
  Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& working_dir) override {
    return system_.spawn_detached(program, args, working_dir);
  }
  Status open_url(const std::string& url) override { return system_.open_url(url); }
  [[noreturn]] void exit_process(int status) override { throw ExitAfterReply{status}; }

 private:
  Platform& system_;
};

}  // namespace frostmarch
