/*
 * Runs the program once from start to end: it starts COM and the toolkit, admits a single
 * instance, clears the shared data, and lets the command line choose between the wizard and
 * another action. WizardStartServices supplies the operations that the command line may need.
 * Texts and capture objects are cleared before the services stop.
 */
#include "WizardProgram.h"

#include "Defaults.h"
#include "Handheld.h"
#include "InputFile.h"
#include "Messages.h"
#include "Resource.h"
#include "Sheet.h"
#include "SignatureView.h"

#include <MarlinTk.h>
#include <marlin/ScopedHandle.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstring>
#include <string>

namespace wizard {
namespace {

// COM and the toolkit for the length of one run. Their start results are not examined: a failure
// shows up in the operation that needs them.
class RunServices {
 public:
  RunServices() {
    CoInitialize(nullptr);
    InitMarlinTk();
  }
  ~RunServices() {
    CoUninitialize();
    UninitMarlinTk();
  }
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;
};

}  // namespace

bool WizardStartServices::HandheldApplicationInstalled(Handheld device) {
  return device == Handheld::kPalm ? PalmInstalled() : CeInstalled();
}

bool WizardStartServices::FindDeliveredSignature(Handheld, WizardData& data) {
  std::string path;
  // The qualifier is needed: the plain name would find this member function instead of the
  // namespace's function.
  if (!wizard::FindDeliveredSignature(&path)) return false;
  CopyText(data.deviceFilePath, path.c_str());
  return true;
}

bool WizardStartServices::LoadInputFile(const char* path, WizardData& data) {
  return wizard::LoadInputFile(data, path) == 0;
}

int WizardStartServices::RunViewer(const char* path) {
  char buffer[kViewPathSize] = {};
  // The scan stops at 250, so a longer path is refused rather than cut. At most 249 characters are
  // copied, and the zeroed buffer supplies the terminator.
  const size_t length = strnlen(path, kTextSize);
  if (length == 0 || length >= kTextSize) {
    ShowMessage(nullptr, IDS_OPEN_FILE_FAILED, IDS_CAPTION_ERROR);
    return -1;
  }
  std::memcpy(buffer, path, length);
  return ViewSignatureFile(GetModuleHandleA(nullptr), buffer, nullptr);
}

int WizardProgram::Run(const char* commandLine, StartServices& services) {
  // Declared first so that it is destroyed last, after the font and the mutex handle.
  const RunServices running;
  const marlin::ScopedHandle instance(CreateMutexA(nullptr, FALSE, kInstanceMutexName));
  // For a mutex that already exists, CreateMutexA still returns a valid handle, so only the last
  // error reveals the other instance.
  if (!instance.IsValid() || GetLastError() == ERROR_ALREADY_EXISTS) {
    ShowMessage(nullptr, IDS_ONE_INSTANCE, IDS_CAPTION_INFO);
    return 0;
  }
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  const TitleFont titleFont;
  // The record is emptied before the command line is processed, since that may already put data
  // into it.
  data_.ZeroTexts();
  data_.titleFont = titleFont.Get();
  data_.ReleaseCapture();
  data_.deleteDeviceFile = 0;

  StartChoice start;
  if (commandLine && commandLine[0]) start = ProcessCommandLine(commandLine, data_, services);
  if (start.messageId) ShowMessage(nullptr, start.messageId, IDS_CAPTION_WARNING);
  if (start.runWizard) {
    FillDefaultUserName(data_);
    FillDefaultSignatureFile(data_);
    RunSheet(data_, start.startPage);
  }

  // The record outlives this function's font, so the handle must not stay in it.
  data_.titleFont = nullptr;
  data_.ZeroTexts();
  data_.ReleaseCapture();
  return start.runWizard ? 0 : start.exitCode;
}

}  // namespace wizard
