// Makes the sample signature file the installer ships, so that a new user can sign before making
// a signature file of their own: the name "Sample Signer", a signature drawn from a fixed list of
// pen points, a self-signed identity, protected by the password the welcome dialog tells users.
//
//   MakeSampleSignature <output.gly> <password>
//
// Runs on the build machine under Wine. The vector image comes from marlincom.dll beside this
// program through its class object, so nothing needs to be registered.
#include <MarlinTk.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/ScopedModule.h>

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kSignerName[] = "Sample Signer";
// Long enough that an installer built today still signs for years.
constexpr WORD kValidYears = 20;

// "S. Signer" as pen strokes on the image's 2000 x 1000 extent; each stroke starts pen-up.
const std::vector<std::vector<POINT>> kStrokes = {
    {{420, 260},
     {360, 200},
     {270, 190},
     {200, 240},
     {210, 320},
     {300, 370},
     {390, 420},
     {420, 510},
     {370, 590},
     {270, 610},
     {180, 570},
     {150, 510}},
    {{500, 600}, {520, 590}},
    {{820, 300},
     {760, 260},
     {690, 270},
     {660, 330},
     {720, 390},
     {810, 440},
     {830, 520},
     {770, 590},
     {680, 600},
     {630, 560}},
    {{900, 420}, {900, 600}},
    {{900, 330}, {905, 320}},
    {{1100, 440},
     {1040, 420},
     {990, 470},
     {1000, 540},
     {1060, 560},
     {1100, 520},
     {1100, 440},
     {1100, 660},
     {1060, 740},
     {990, 760},
     {950, 720}},
    {{1180, 600}, {1180, 440}, {1240, 420}, {1300, 450}, {1310, 600}},
    {{1400, 520},
     {1500, 500},
     {1500, 440},
     {1440, 420},
     {1390, 470},
     {1400, 560},
     {1470, 600},
     {1540, 580}},
    {{1600, 600}, {1600, 440}, {1650, 420}, {1720, 430}},
    {{150, 700}, {500, 690}, {900, 680}, {1300, 675}, {1750, 680}},
};

std::vector<VekPenPoint> PenPoints() {
  std::vector<VekPenPoint> points;
  for (const std::vector<POINT>& stroke : kStrokes)
    for (size_t i = 0; i < stroke.size(); ++i)
      points.push_back({stroke[i].x, stroke[i].y, i == 0 ? 0 : 1});
  return points;
}

// A vector image of the strokes from marlincom.dll's class object; null when it cannot be made.
marlin::ComPtr<IVekPersistMem> NewSignatureImage(const marlin::ScopedModule& components) {
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto getClassObject = components.Export<GetClassObject>("DllGetClassObject");
  marlin::ComPtr<IClassFactory> factory;
  marlin::ComPtr<IVekVecImage> image;
  if (!getClassObject ||
      FAILED(getClassObject(CLSID_VekVecImage, IID_IClassFactory, factory.ReceiveVoid())) ||
      FAILED(factory->CreateInstance(nullptr, IID_IVekVecImage, image.ReceiveVoid())))
    return {};
  const LONG extent[2] = {2000, 1000}, resolution[2] = {3, 3};
  LONG pen[2] = {};
  std::vector<VekPenPoint> points = PenPoints();
  ULONG count = static_cast<ULONG>(points.size());
  if (FAILED(image->SetProperties(nullptr, extent, resolution)) ||
      FAILED(image->AddPoints(points.data(), &count)) || count != points.size() ||
      FAILED(image->GetPen(pen)))
    return {};
  pen[0] = static_cast<LONG>(RGB(0, 0, 128));  // dark blue ink
  if (FAILED(image->SetProperties(pen, nullptr, nullptr))) return {};
  // The components' interfaces carry no __uuidof, so As<> cannot name them.
  marlin::ComPtr<IVekPersistMem> persist;
  image->QueryInterface(IID_IVekPersistMem, persist.ReceiveVoid());
  return persist;
}

std::string ThisFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\'));
}

// COM for the length of the program.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool Ok() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: MakeSampleSignature <output.gly> <password>\n");
    return 2;
  }
  const ComScope com;
  if (!com.Ok()) return 1;
  const marlin::ScopedModule components(LoadLibraryA((ThisFolder() + "\\marlincom.dll").c_str()));
  marlin::ComPtr<IVekPersistMem> image = NewSignatureImage(components);
  if (!image) {
    std::fprintf(stderr, "MakeSampleSignature: the signature image could not be made\n");
    return 1;
  }
  VekGLYFile file;
  file.SetUserName(kSignerName);
  file.SetImage(image.Get());
  SYSTEMTIME now;
  GetSystemTime(&now);
  SYSTEMTIME until = now;
  until.wYear = static_cast<WORD>(until.wYear + kValidYears);
  // 29 February does not come back in every year.
  if (until.wMonth == 2 && until.wDay == 29) until.wDay = 28;
  VekResult result = file.m_pDigId->CreateSelfSigned(kSignerName, now, until);
  if (result == MTK_OK) result = file.Save(argv[1], argv[2], "");
  if (result != MTK_OK) {
    std::fprintf(stderr, "MakeSampleSignature: %ld\n", static_cast<long>(result));
    return 1;
  }
  return 0;
}
