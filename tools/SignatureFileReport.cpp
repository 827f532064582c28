#include "SignatureFileReport.h"

#include <CertificateRecord.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/ScopedHandle.h>

#include <cstdio>

namespace marlin::tools {
namespace {

// The record grows to the certificate's texts.
constexpr SIZE_T kRecordStart = 128;

std::string IsoUtcSeconds(long seconds) {
  const std::string text = marlin::certinfo::IsoUtcTime(seconds);
  return text.empty() ? "unknown" : text;
}

std::string ImageDescription(VekGLYFile& file) {
  marlin::ComPtr<IVekSigImage> image;
  if (file.GetImage(IID_IVekSigImage, image.ReceiveVoid()) != MTK_OK || !image) return "none";
  LONG size[2] = {};
  image->GetSize(size);
  char text[96] = {};
  // The components' interfaces carry no __uuidof, so As<> cannot name them.
  marlin::ComPtr<IVekVecImage> vector;
  if (SUCCEEDED(image->QueryInterface(IID_IVekVecImage, vector.ReceiveVoid())) && vector) {
    ULONG points = 0;
    vector->GetPointCount(&points);
    std::snprintf(text, sizeof text, "vector, %ld x %ld, %lu points", static_cast<long>(size[0]),
                  static_cast<long>(size[1]), static_cast<unsigned long>(points));
  } else {
    std::snprintf(text, sizeof text, "bitmap, %ld x %ld", static_cast<long>(size[0]),
                  static_cast<long>(size[1]));
  }
  return text;
}

}  // namespace

std::string IsoUtc(const SYSTEMTIME& utc) {
  char text[32] = {};
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth,
                utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
  return text;
}

std::vector<ReportLine> SignatureFileReport(VekGLYFile& file) {
  std::vector<ReportLine> lines;
  char name[250] = {};
  file.GetUserNameA(name, sizeof name);
  lines.push_back({"Signer", name});
  VekGLYFile::VekGLYFileParams params;
  // The file keeps the local time it was made at.
  lines.push_back({"Created", file.GetParams(&params) == MTK_OK
                                  ? IsoUtcSeconds(VekTime(params.stTime, -1).GetTime())
                                  : "unknown"});

  marlin::GlobalBlock record;
  marlin::certinfo::CertificateTexts texts;
  SYSTEMTIME notBefore = {}, notAfter = {};
  const bool haveCertificate =
      record.AllocateZeroed(kRecordStart) && BuildCertificateInfo(file.m_pDigId, record.Get()) &&
      marlin::certinfo::ReadCertificateRecord(record.Get(), &texts) &&
      file.m_pDigId->GetCertValidityPeriod(&notBefore, &notAfter) == MTK_OK;
  if (haveCertificate) {
    std::string thumbprint = texts.thumbprint;
    if (!thumbprint.empty() && thumbprint.back() == ' ') thumbprint.pop_back();
    lines.push_back({"Subject", texts.subject});
    lines.push_back({"Issuer", texts.issuer});
    lines.push_back({"Serial", texts.serialNumber});
    lines.push_back({"Valid from", IsoUtc(notBefore)});
    lines.push_back({"Valid to", IsoUtc(notAfter)});
    lines.push_back({"SHA-1 thumbprint", thumbprint});
  } else {
    lines.push_back({"Certificate", "none"});
  }
  lines.push_back({"Image", ImageDescription(file)});
  return lines;
}

}  // namespace marlin::tools
