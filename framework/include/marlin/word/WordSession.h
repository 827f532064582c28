// Word for the length of one run: the running instance, or one started for the run and quit again.
#pragma once

#include <marlin/ComPtr.h>

#include <oaidl.h>

namespace marlin::word {

class WordSession {
 public:
  WordSession() = default;
  // Quits Word when this session started it, without saving its documents.
  ~WordSession();
  WordSession(const WordSession&) = delete;
  WordSession& operator=(const WordSession&) = delete;

  // Reaches the running Word through the running-object table, or starts a new instance (COM
  // starts it invisibly). COM must be initialised on this thread.
  HRESULT Open();

  IDispatch* Application() const { return application_.Get(); }
  // Whether Word ran before this session reached it.
  bool WasRunning() const { return wasRunning_; }
  // Whether Open failed because Word is installed but could not be started.
  bool StartFailed() const { return startFailed_; }

 private:
  marlin::ComPtr<IDispatch> application_;
  bool wasRunning_ = false;
  bool startFailed_ = false;
};

}  // namespace marlin::word
