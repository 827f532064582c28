#include "VendorSite.h"

#include "Resource.h"

#include <marlin/Browser.h>
#include <marlin/com/Module.h>

#include <string>

namespace marlin::control {
namespace {

// The page of the viewer's download; the query value 1 names this control as the one asking.
constexpr char kDownloadPath[] = "/download/sign_and_view/index.asp?A=";
constexpr char kDownloadQuery[] = "1";

std::string Address(UINT id) {
  char text[512] = {};
  const int length = LoadStringA(marlin::com::Module::Instance(), id, text, sizeof text);
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

bool Open(HWND owner, const std::string& address) {
  return !address.empty() && marlin::OpenInBrowser(owner, address);
}

}  // namespace

bool OpenWebSite(HWND owner) { return Open(owner, Address(IDS_WEB_SITE)); }

bool OpenDownloadPage(HWND owner) {
  const std::string site = Address(IDS_DOWNLOAD_SITE);
  return !site.empty() && Open(owner, site + kDownloadPath + kDownloadQuery);
}

}  // namespace marlin::control
