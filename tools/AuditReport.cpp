#include "AuditReport.h"

#include <windows.h>

#include <cstdio>

namespace marlin::tools {
namespace {

std::string OrDash(const std::wstring& text) { return text.empty() ? "-" : Utf8(text); }

std::string JsonString(const std::wstring& text) {
  const std::string utf8 = Utf8(text);
  std::string json = "\"";
  for (const char c : utf8) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

std::string JsonField(const char* name, const std::string& value, bool last = false) {
  return std::string("\"") + name + "\":" + value + (last ? "" : ",");
}

std::string SignatureJson(const SignatureAudit& s) {
  return "{" + JsonField("state", std::string("\"") + AuditStateName(s.state) + "\"") +
         JsonField("signer", JsonString(s.signer)) +
         JsonField("signingTime", JsonString(s.signingTime)) + "\"certificate\":{" +
         JsonField("subject", JsonString(s.subject)) + JsonField("issuer", JsonString(s.issuer)) +
         JsonField("serialNumber", JsonString(s.serialNumber)) +
         JsonField("validFrom", JsonString(s.validFrom)) +
         JsonField("validTo", JsonString(s.validTo)) +
         JsonField("thumbprint", JsonString(s.thumbprint), true) + "}}";
}

}  // namespace

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size,
                      nullptr, nullptr);
  return utf8;
}

std::string AuditLine(const DocumentAudit& audit) {
  const SignatureAudit* signature = audit.Signed();
  return std::string(AuditStateName(audit.state)) + "\t" +
         (signature ? OrDash(signature->signer) : "-") + "\t" +
         (signature ? OrDash(signature->signingTime) : "-") + "\t" + Utf8(audit.path) + "\n";
}

std::string AuditJson(const DocumentAudit& audit) {
  const SignatureAudit* signature = audit.Signed();
  std::string json =
      "{" + JsonField("path", JsonString(audit.path)) +
      JsonField("state", std::string("\"") + AuditStateName(audit.state) + "\"") +
      JsonField("signer", JsonString(signature ? signature->signer : L"")) +
      JsonField("signingTime", JsonString(signature ? signature->signingTime : L"")) +
      JsonField("error", JsonString(audit.error)) + "\"signatures\":[";
  for (size_t i = 0; i < audit.signatures.size(); ++i)
    json += (i ? "," : "") + SignatureJson(audit.signatures[i]);
  return json + "]}\n";
}

void WriteOut(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size > 0) {
      std::wstring wide(static_cast<size_t>(size), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
      DWORD written = 0;
      WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace marlin::tools
