#include "AutoPreference.h"

#include <marlin/Settings.h>

namespace normpatch {

AutoPreference ReadAutoPreference() {
  const std::optional<bool> flag = marlin::ReadSettingFlag("WAuto");
  if (!flag) return AutoPreference::kAsk;
  return *flag ? AutoPreference::kInstall : AutoPreference::kSkip;
}

}  // namespace normpatch
