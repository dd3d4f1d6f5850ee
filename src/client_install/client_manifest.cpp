#include "client_install/client_manifest.hpp"

namespace frostmarch {

Result<ClientManifest> ClientManifest::read(const json::Object& object) {
  auto file = object.required_string("file");
  if (!file) return std::move(file).take_error();
  auto size = object.optional_u64("sizeBytes");
  if (!size) return std::move(size).take_error();
  auto sha256 = object.optional_string("sha256");
  if (!sha256) return std::move(sha256).take_error();
  return ClientManifest{std::move(file).value(), *size, std::move(sha256).value()};
}

}  // namespace frostmarch
