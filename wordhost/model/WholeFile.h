// Whole files read and written in one go, for the host's document and template files and the
// files its automation reads (pictures, macro sources).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wordhost {

// Reads a whole file of at most maxBytes. On failure returns false with a message naming what
// went wrong ("<what> (<Windows' words>).", or tooLarge when the file is over the limit).
bool ReadWholeFile(const std::wstring& path, uint64_t maxBytes, std::vector<uint8_t>* bytes,
                   const std::wstring& what, const std::wstring& tooLarge, std::wstring* error);

// Writes a file through a temporary one beside it that replaces it once complete, so a failed
// write never destroys what was there. On failure: "<what> (<Windows' words>)."
bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes,
                    const std::wstring& what, std::wstring* error);

// Makes the folder `path` lies in, with every missing folder above it. On failure: "<what>
// (<Windows' words>)."
bool MakeFolderOf(const std::wstring& path, const std::wstring& what, std::wstring* error);

}  // namespace wordhost
