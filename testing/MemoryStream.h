// Streams in memory for the tests of persisted objects: a stream holding given bytes, and the
// bytes a stream holds.
#pragma once

#include <marlin/ComPtr.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <vector>

namespace marlin_testing {

// A stream holding `bytes`, positioned at its start; empty when it cannot be made.
inline marlin::ComPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
  marlin::ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()))) return stream;
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Everything `stream` holds, from its start.
inline std::vector<uint8_t> BytesOf(IStream* stream) {
  std::vector<uint8_t> bytes;
  STATSTG stat = {};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return bytes;
  bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  bytes.resize(read);
  return bytes;
}

}  // namespace marlin_testing
