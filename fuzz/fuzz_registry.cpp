// libFuzzer target: any text handed to the registry file reader is refused
// with a line and a reason, or read into keys that are written back and
// read again to the same keys.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry.h"

using namespace ruvex;

namespace {

bool Same(const std::vector<RegistryKeyImage>& a, const std::vector<RegistryKeyImage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].path != b[k].path || a[k].values.size() != b[k].values.size()) return false;
    for (size_t v = 0; v < a[k].values.size(); ++v) {
      const RegistryValueImage &x = a[k].values[v], &y = b[k].values[v];
      if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<RegistryKeyImage> keys, again;
  RegistryParseProblem problem;
  if (!ParseRegistryText(text, keys, problem)) {
    if (problem.line < 1 || problem.reason.empty() || !keys.empty()) std::abort();
    return 0;
  }
  std::string written = RegistryText(keys);
  if (!ParseRegistryText(written, again, problem) || !Same(keys, again)) std::abort();
  if (RegistryText(again) != written) std::abort();
  return 0;
}
