// The pages of the signature wizard.
#pragma once

#include "Resource.h"
#include "WizardPage.h"

namespace wizard {

// The welcome and finish pages: a picture on the left, a title line in the title font, white.
class ExteriorPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  void OnInit() override;
  bool AsksBeforeCancel() const override { return false; }
  HBRUSH Background(HDC dc) override;
  bool OnPaint() override;
};

// Template 107: the first page; centres the sheet on the screen.
class WelcomePage : public ExteriorPage {
 public:
  using ExteriorPage::ExteriorPage;

 protected:
  void OnInit() override;
  DWORD Buttons() const override { return PSWIZB_NEXT; }
};

// Templates 229, 124, 125 and 110: the end of a walk. The only way out is OK.
class FinishPage : public ExteriorPage {
 public:
  using ExteriorPage::ExteriorPage;

 protected:
  DWORD Buttons() const override { return PSWIZB_FINISH; }
  void OnActivate() override;
  bool OnCommand(WORD id, WORD code) override;
};

// Template 109: the choice of the input device.
class DevicePage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  void OnInit() override;
  DWORD Buttons() const override { return PSWIZB_BACK | PSWIZB_NEXT; }
  LRESULT OnNext() override;
  bool OnCommand(WORD id, WORD code) override;

 private:
  void FillDeviceList(bool showAll);
  LRESULT ChooseWinCE();
};

// A page of instructions between two others: Back and Next go to the pages beside it.
class InstructionPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  DWORD Buttons() const override { return PSWIZB_BACK | PSWIZB_NEXT; }
};

// Template 116: installs the Palm signature application and its HotSync conduit.
class PalmInstallPage : public InstructionPage {
 public:
  using InstructionPage::InstructionPage;

 protected:
  LRESULT OnNext() override;
};

// Template 126: the signature the Palm delivered at its last HotSync.
class PalmSigningPage : public InstructionPage {
 public:
  using InstructionPage::InstructionPage;

 protected:
  LRESULT OnNext() override;
  LRESULT OnBack() override { return IDD_DEVICE; }
};

// Template 120: starts the installer of the Windows CE signature application.
class WinCEInstallPage : public InstructionPage {
 public:
  using InstructionPage::InstructionPage;

 protected:
  LRESULT OnNext() override;
  LRESULT OnBack() override { return IDD_DEVICE; }
};

// Template 118: the name and e-mail for the fax service, and (Next) the fax form printed in Word.
class FaxPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  void OnInit() override;
  DWORD Buttons() const override { return PSWIZB_BACK | PSWIZB_NEXT; }
  LRESULT OnNext() override;
  LRESULT OnBack() override;
};

// Template 119: a bitmap of a signature scanned earlier, or (Next) a form to sign and scan.
class ScannerPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  void OnInit() override;
  // Next once the file box has changed (filling it at the start counts).
  DWORD Buttons() const override;
  LRESULT OnNext() override;
  LRESULT OnBack() override;
  bool OnCommand(WORD id, WORD code) override;

 private:
  void Browse();
  // The file box and its button serve the existing bitmap only.
  void EnableFileChoice(bool enable);
};

// Template 111: the signature is drawn or shown, and the name typed.
class SignatureInputPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  void OnInit() override;
  DWORD Buttons() const override { return PSWIZB_NEXT; }
  LRESULT OnNext() override;
  bool OnCommand(WORD id, WORD code) override;

 private:
  // A capture error the wizard cannot recover from: tell the user and close without asking.
  void Terminate(UINT messageId);
};

// Template 114: the file name and the password; saves the signature file.
class SavingPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

 protected:
  void OnInit() override;
  DWORD Buttons() const override;
  void OnActivate() override;
  LRESULT OnNext() override;
  bool OnCommand(WORD id, WORD code) override;

 private:
  LRESULT Refuse(UINT messageId, int focusId);
};

// The toolkit sequence that creates the identity and writes the signature file named in the
// wizard's data; true when the file was saved.
bool SaveSignatureFile(HWND page, WizardData& data);

// Makes the point file a handheld delivered the input source. False after telling the user why
// not: no file waits (under `noSignatureCaption`, which differs by page), or it cannot be shown.
bool TakeDeliveredSignature(HWND page, WizardData& data, UINT noSignatureCaption);

// Opens the vendor's web site (string `urlStringId`) in the user's browser.
bool LaunchBrowser(HWND page, UINT urlStringId);

}  // namespace wizard
