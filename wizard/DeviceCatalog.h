// What the device page can offer: the input-device plug-ins the plug-in manager knows, and
// whether a tablet driver (Wintab) is present.
#pragma once

#include <VekComponents.h>
#include <marlin/ScopedModule.h>

#include <windows.h>

#include <string>

namespace wizard {

class DeviceCatalog {
 public:
  // The device page lists at most this many plug-ins.
  static constexpr ULONG kMaxPlugins = 10;

  DeviceCatalog() = default;
  // Frees the plug-ins' texts.
  ~DeviceCatalog();
  DeviceCatalog(const DeviceCatalog&) = delete;
  DeviceCatalog& operator=(const DeviceCatalog&) = delete;

  // Asks the plug-in manager for the "Input" plug-ins, once per run. A manager that cannot be
  // created (message 18) or a category it cannot list (message 39) leaves the table empty; so
  // does a machine without the category, silently.
  void LoadPlugins();
  ULONG Count() const { return count_; }
  const VekPluginInfo& Plugin(ULONG index) const { return plugins_[index]; }
  // The plug-in's name in the ANSI code page; empty when it has none or it does not convert.
  std::string PluginName(ULONG index) const;

  // A Wintab driver answers: Wintab32 loads (once; it then stays loaded) and its WTInfoA
  // answers the question for its interface's size with something other than 0.
  bool WintabPresent();

 private:
  VekPluginInfo plugins_[kMaxPlugins] = {};
  ULONG count_ = 0;
  bool loaded_ = false;
  marlin::ScopedModule wintab_;
  bool wintabTried_ = false;
};

}  // namespace wizard
