// The strict JSON reader and the records read from CDN and local documents.
#include <cstdint>
#include <string_view>

#include "client_install/client_manifest.hpp"
#include "config/launcher_config.hpp"
#include "core/strict_json.hpp"
#include "patches/remote_version.hpp"
#include "selfupdate/release_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace frostmarch;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)json::parse_value(text);
  (void)overlay_config_file(LauncherConfig{}, text);
  // The record readers take a parsed object, so they run only on text that is one. Results are
  // discarded: a reader may reject the record, and only a crash or a sanitizer report counts as a
  // failure.
  if (auto object = json::parse_object(text)) {
    (void)RemoteVersion::read(*object);
    (void)ClientManifest::read(*object);
    (void)LauncherManifest::read(*object);
    (void)object->to_json().dump();
  }
  return 0;
}
