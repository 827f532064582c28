#include <marlin/word/WordSession.h>

#include <marlin/Automation.h>
#include <marlin/HResult.h>
#include <marlin/word/WordCalls.h>

#include <objbase.h>
#include <oleauto.h>

namespace marlin::word {

WordSession::~WordSession() {
  if (!application_ || wasRunning_) return;
  // wdDoNotSaveChanges, wdOriginalDocumentFormat, no routing.
  marlin::Call(application_.Get(), L"Quit",
               {marlin::Variant(0L), marlin::Variant(1L), marlin::Variant(0L)});
}

HRESULT WordSession::Open() {
  const HRESULT running = FindRunningWord(&application_);
  // A running Word without automation is not replaced by a new one, which would be quit as ours.
  if (running != MK_E_UNAVAILABLE) {
    wasRunning_ = SUCCEEDED(running);
    return running;
  }
  CLSID clsid = {};
  MARLIN_RETURN_IF_FAILED(CLSIDFromProgID(L"Word.Application", &clsid));
  const HRESULT started = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                          application_.ReceiveVoid());
  startFailed_ = FAILED(started);
  if (FAILED(started)) return started;
  return application_ ? S_OK : E_NOINTERFACE;
}

}  // namespace marlin::word
