// The signature input page: hosts the capture source's window and takes the user's name.
#include "InputSource.h"
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"

namespace wizard {

// Needs the capture source that an earlier page put into the shared data; without one the page
// reports the failure and closes the wizard.
void SignatureInputPage::OnInit() {
  LimitToTextSize(IDC_USER_NAME);
  SetDlgItemTextA(Page(), IDC_USER_NAME, Data().userName);
  InputSource* source = Data().inputSource.get();
  if (source && source->IsInteractive()) {
    ShowWindow(Item(IDC_CLEAR), SW_SHOW);
    SetDlgItemTextA(Page(), IDC_SIGNATURE_LABEL, LoadText(IDS_ENTER_SIGNATURE).c_str());
  }
  // The capture area lies inside the frame, below its caption line.
  RECT area;
  GetWindowRect(Item(IDC_CAPTURE_FRAME), &area);
  // A null source window means screen coordinates; the rectangle is converted as two corner
  // points. A frame at (20, 50, 320, 170) on the page leaves a capture area of (24, 60, 316, 166).
  MapWindowPoints(nullptr, Page(), reinterpret_cast<POINT*>(&area), 2);
  area.left += 4;
  area.top += 10;
  area.right -= 4;
  area.bottom -= 4;
  if (!source || !source->Start(Page(), area)) Terminate(IDS_START_INPUT_FAILED);
}

bool SignatureInputPage::OnCommand(WORD id, WORD code) {
  if (id != IDC_CLEAR || code != BN_CLICKED) return false;
  if (Data().inputSource) Data().inputSource->Clear();
  return true;
}

// The name is checked before the image is taken, because a successful TakeImage uses up the source
// and could not be repeated after a bad name.
LRESULT SignatureInputPage::OnNext() {
  GetDlgItemTextA(Page(), IDC_USER_NAME, Data().userName, kTextSize);
  if (IsBlank(Data().userName)) {
    ShowMessage(Page(), IDS_BAD_USER_NAME, IDS_CAPTION_WARNING);
    return kStay;
  }
  InputSource* source = Data().inputSource.get();
  // A missing source is treated like a failed capture.
  switch (source ? source->TakeImage(&Data().image) : InputSource::Taken::kFailed) {
    case InputSource::Taken::kImage:
      break;
    case InputSource::Taken::kNothingDrawn:
      // The source is kept here, so the user can sign and press Next again.
      ShowMessage(Page(), IDS_EMPTY_SIGNATURE, IDS_CAPTION_WARNING);
      return kStay;
    case InputSource::Taken::kFailed:
      Terminate(IDS_TAKE_IMAGE_FAILED);
      return kStay;
  }
  // Taking the image ended the source.
  Data().inputSource.reset();
  return IDD_SAVING;
}

// Clears confirmQuit before the posted cancel reaches the page, or RefuseCancel would ask and
// could keep the wizard open. CloseSheet only posts, so callers carry on after this returns, and
// OnNext still has to answer kStay.
void SignatureInputPage::Terminate(UINT messageId) {
  ShowMessage(Page(), messageId, IDS_CAPTION_WARNING);
  Data().confirmQuit = false;
  ShowMessage(Page(), IDS_WIZARD_TERMINATES, IDS_CAPTION_ERROR);
  CloseSheet();
}

}  // namespace wizard
