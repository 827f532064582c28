#include "SignatureFileFixture.h"

#include "VectorImage.h"

#include <MarlinTk.h>
#include <marlin/ComPtr.h>

#include <vector>

namespace marlin_testing {
namespace {

// Strokes between the top and the bottom of the signature's box, so that drawn into any
// rectangle they reach from its top edge to its bottom edge.
std::vector<VekPenPoint> Zigzag() {
  std::vector<VekPenPoint> points;
  for (LONG i = 0; i < 40; ++i) points.push_back({40 + i * 20, i % 2 ? 420 : 20, i ? 1 : 0});
  return points;
}

}  // namespace

int WriteSignatureFile(const std::string& path, const std::string& password, const char* userName) {
  marlin::ComPtr<IVekPersistMem> image(NewVectorImage(Zigzag()));
  if (!image) return -1;
  marlin::ComPtr<IVekVecImage> vector;
  LONG pen[2] = {};
  if (FAILED(image->QueryInterface(IID_IVekVecImage, vector.ReceiveVoid())) ||
      FAILED(vector->GetPen(pen)))
    return -1;
  pen[0] = static_cast<LONG>(kSignatureInk);
  if (FAILED(vector->SetProperties(pen, nullptr, nullptr))) return -1;
  VekGLYFile file;
  file.SetUserName(userName);
  file.SetImage(image.Get());
  SYSTEMTIME now;
  GetSystemTime(&now);
  SYSTEMTIME later = now;
  later.wYear += 5;
  const VekResult created = file.m_pDigId->CreateSelfSigned(userName, now, later);
  if (created != MTK_OK) return created;
  return file.Save(path.c_str(), password.c_str(), "");
}

}  // namespace marlin_testing
