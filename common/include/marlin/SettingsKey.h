// The settings key every deliverable shares, below HKEY_CURRENT_USER.
#pragma once

namespace marlin {

constexpr char kSettingsKeyPath[] = "Software\\VB and VBA Program Settings\\Lumeda\\Lumeda Control";

}  // namespace marlin
