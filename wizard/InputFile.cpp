#include "InputFile.h"

#include "InputSource.h"
#include "WizardData.h"

#include <MarlinTk.h>

#include <cstring>
#include <memory>
#include <vector>

namespace wizard {

bool UseDeliveredSignature(WizardData& data, const char* path) {
  CopyText(data.deviceFilePath, path);
  data.deleteDeviceFile = 1;
  data.inputSource = std::make_unique<FileSource>(data.deviceFilePath, FileSource::kPointFile);
  return data.inputSource->Initialize();
}

namespace {

// The image of an intermediate signature file, with the class that reads it back.
bool ReadStoredImage(VekGLYFile& file, std::vector<uint8_t>* bytes, CLSID* imageClass) {
  marlin::ComPtr<IVekPersistMem> image;
  ULONG size = 0;
  if (file.GetImage(IID_IVekPersistMem, image.ReceiveVoid()) != MTK_OK || !image ||
      FAILED(image->GetSizeMax(&size)) || size == 0)
    return false;
  std::vector<uint8_t> saved(size);
  ULONG written = size;
  if (FAILED(image->Save(saved.data(), &written)) || written > size ||
      FAILED(image->GetClassID(imageClass)))
    return false;
  saved.resize(written);
  *bytes = std::move(saved);
  return true;
}

int LoadIntermediateFile(WizardData& data, const char* name) {
  VekGLYFile file;
  if (file.Open(name, "", "") != MTK_OK) return -1;
  std::vector<uint8_t> bytes;
  CLSID imageClass = {};
  if (!ReadStoredImage(file, &bytes, &imageClass)) return -1;
  char userName[kTextSize] = {};
  file.GetUserNameA(userName, sizeof userName);
  CopyText(data.userName, userName);
  data.inputSource = std::make_unique<StaticImageSource>(std::move(bytes), imageClass);
  // A source that cannot start fails in the page, where the user sees it.
  data.inputSource->Initialize();
  return 0;
}

}  // namespace

int LoadInputFile(WizardData& data, const char* name) {
  if (!name) return -1;
  // Case-sensitive on purpose, as the command line's own tests.
  if (std::strstr(name, ".pps")) return UseDeliveredSignature(data, name) ? 0 : -1;
  if (std::strstr(name, ".glyi")) return LoadIntermediateFile(data, name);
  return -1;
}

}  // namespace wizard
