// The host's own document files: a document written to bytes and read back, and saved to and
// loaded from disk. The byte layout is described in wordhost/FILE-FORMAT.md. RTF documents open
// too (RtfReader.h); they are saved in the host's own format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Document.h"

namespace wordhost {

// Why a document could not be read or saved, in words a user can be shown.
struct FileError {
  std::wstring message;
};

std::vector<uint8_t> WriteDocument(const Document& document);

// A new document, unmodified; null when the bytes are not a readable document, with the reason in
// *error (when error is not null). The bytes are a file of this host or an RTF document.
std::unique_ptr<Document> ReadDocument(const uint8_t* bytes, size_t size, FileError* error);

// Files larger than this are refused before they are read.
constexpr uint64_t kMaxDocumentFileSize = 64ull * 1024 * 1024;

// Writes a temporary file beside path and then moves it over path, so that a failed save leaves
// the previous file as it was.
bool SaveDocumentFile(const Document& document, const std::wstring& path, FileError* error);
std::unique_ptr<Document> LoadDocumentFile(const std::wstring& path, FileError* error);

}  // namespace wordhost
