// Document files on disk.
#include "DocumentFile.h"
#include "WholeFile.h"

namespace wordhost {

bool SaveDocumentFile(const Document& document, const std::wstring& path, FileError* error) {
  // The whole document is turned into bytes in memory before the file is touched. A null error is
  // passed on as a null message pointer.
  return WriteWholeFile(path, WriteDocument(document),
                        L"The document could not be saved as " + path,
                        error ? &error->message : nullptr);
}

std::unique_ptr<Document> LoadDocumentFile(const std::wstring& path, FileError* error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxDocumentFileSize, &bytes,
                     L"The file " + path + L" could not be opened",
                     L"The file is too large to be a document of this host.",
                     error ? &error->message : nullptr))
    return nullptr;
  // Failures up to here concern the disk or the size; from here ReadDocument judges the contents
  // and words its own errors.
  return ReadDocument(bytes.data(), bytes.size(), error);
}

}  // namespace wordhost
