// The page's own origin answering arbitrary request targets from the embedded table.
#include <cstdint>
#include <string_view>

#include "app/assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace frostmarch;
  static const AssetTable table(launcher_page_files());
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const AssetResponse response = answer_asset_request(target, table);
  if (response.status == 200 && !table.contains(resolve_asset_key(target, table))) __builtin_trap();
  return 0;
}
