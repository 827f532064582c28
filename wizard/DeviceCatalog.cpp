#include "DeviceCatalog.h"

#include "InputSource.h"
#include "Messages.h"
#include "Resource.h"

#include <WintabApi.h>
#include <marlin/ComPtr.h>

#include <objbase.h>

namespace wizard {
namespace {

// No "insert a disk" or "file not found" box from the system while a driver is looked for; the
// mode before comes back.
class QuietErrorMode {
 public:
  QuietErrorMode() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~QuietErrorMode() { SetErrorMode(previous_); }
  QuietErrorMode(const QuietErrorMode&) = delete;
  QuietErrorMode& operator=(const QuietErrorMode&) = delete;

 private:
  UINT previous_;
};

}  // namespace

DeviceCatalog::~DeviceCatalog() {
  for (VekPluginInfo& plugin : plugins_) {
    CoTaskMemFree(plugin.Name);
    CoTaskMemFree(plugin.Maker);
    CoTaskMemFree(plugin.FullName);
  }
}

void DeviceCatalog::LoadPlugins() {
  if (loaded_) return;
  loaded_ = true;
  marlin::ComPtr<IVekRegistryManager> manager;
  if (FAILED(CoCreateInstance(CLSID_VekRegistryManager, nullptr, kComponentContext,
                              IID_IVekRegistryManager, manager.ReceiveVoid()))) {
    ShowMessage(nullptr, IDS_COMPONENT_MISSING, IDS_CAPTION_WARNING);
    return;
  }
  marlin::ComPtr<IVekEnumPlugins> plugins;
  const HRESULT listed = manager->GetCategoryEnum(kVekInputCategory, plugins.Receive());
  // No category at all is a machine without input-device plug-ins, not a fault to report.
  if (listed == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return;
  if (FAILED(listed)) {
    ShowMessage(nullptr, IDS_NO_PLUGIN_SETTINGS, IDS_CAPTION_WARNING);
    return;
  }
  ULONG fetched = kMaxPlugins;
  plugins->Next(kMaxPlugins, plugins_, &fetched);
  // The count is the enumerator's word, but never more than the table holds.
  count_ = fetched < kMaxPlugins ? fetched : kMaxPlugins;
}

std::string DeviceCatalog::PluginName(ULONG index) const {
  const wchar_t* name = index < count_ ? plugins_[index].Name : nullptr;
  if (!name || !name[0]) return std::string();
  const int size = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  if (!WideCharToMultiByte(CP_ACP, 0, name, -1, &text[0], size, nullptr, nullptr))
    return std::string();
  text.resize(static_cast<size_t>(size - 1));
  return text;
}

bool DeviceCatalog::WintabPresent() {
  const QuietErrorMode quiet;
  if (!wintabTried_) {
    wintabTried_ = true;
    wintab_.Reset(LoadLibraryA("Wintab32"));
  }
  // By its ordinal, as every Wintab driver exports it.
  const auto info = wintab_.Export<wintab::WTInfoAFn>(MAKEINTRESOURCEA(wintab::kWTInfoA));
  return info && info(0, 0, nullptr) != 0;
}

}  // namespace wizard
