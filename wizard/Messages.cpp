#include "Messages.h"

#include "Resource.h"
#include "WizardData.h"

namespace wizard {

std::string LoadText(UINT id, HINSTANCE module) {
  char text[kTextSize] = {};
  LoadStringA(module ? module : GetModuleHandleA(nullptr), id, text, sizeof text);
  return text;
}

int ShowMessage(HWND owner, UINT textId, UINT captionId) {
  UINT icon = MB_ICONERROR;
  if (captionId == IDS_CAPTION_INFO) icon = MB_ICONINFORMATION;
  if (captionId == IDS_CAPTION_WARNING) icon = MB_ICONWARNING;
  return MessageBoxA(owner, LoadText(textId).c_str(), LoadText(captionId).c_str(), MB_OK | icon);
}

bool AskDefaultNo(HWND owner, const std::string& text, UINT icon) {
  return MessageBoxA(owner, text.c_str(), LoadText(IDS_CAPTION_WARNING).c_str(),
                     MB_YESNO | MB_DEFBUTTON2 | icon) == IDYES;
}

int ConfirmQuit(HWND owner) {
  return MessageBoxA(owner, LoadText(IDS_CONFIRM_QUIT).c_str(), LoadText(IDS_CAPTION_INFO).c_str(),
                     MB_YESNO | MB_ICONQUESTION);
}

}  // namespace wizard
