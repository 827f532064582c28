// Word as marlin.exe uses it to read documents someone else made: the running Word or one started
// for the run, with auto macros off while the run lasts, and each document opened read-only.
#pragma once

#include <marlin/ComPtr.h>
#include <marlin/word/WordSession.h>

#include <oaidl.h>

#include <optional>
#include <string>

namespace marlin::tools {

class AuditSession {
 public:
  AuditSession() = default;
  // Puts Word's automation security back as it was (a Word started for the run is quit).
  ~AuditSession();
  AuditSession(const AuditSession&) = delete;
  AuditSession& operator=(const AuditSession&) = delete;

  // Reaches Word and switches off the macros of documents opened through automation: a document
  // from someone else must not run its code, nor make controls show dialogs nobody answers.
  // COM must be initialised on this thread.
  HRESULT Open();

  IDispatch* Application() const { return word_.Application(); }

 private:
  marlin::word::WordSession word_;
  std::optional<long> previousSecurity_;
};

// One document open read-only for as long as the object lives. A document the user already had
// open is used as it is and left open; one opened here is closed without saving.
class ReadOnlyDocument {
 public:
  ReadOnlyDocument() = default;
  ~ReadOnlyDocument();
  ReadOnlyDocument(const ReadOnlyDocument&) = delete;
  ReadOnlyDocument& operator=(const ReadOnlyDocument&) = delete;

  // Opens `path` (a full path) and makes it the active document; on failure `error` says why.
  HRESULT Open(IDispatch* application, const std::wstring& path, std::wstring* error);

  IDispatch* Get() const { return document_.Get(); }

 private:
  marlin::ComPtr<IDispatch> document_;
  bool openedHere_ = false;
};

// `path` made absolute; empty when it cannot be.
std::wstring FullPath(const std::wstring& path);

}  // namespace marlin::tools
