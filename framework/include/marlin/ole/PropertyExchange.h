// Exchange of a control's persisted properties with a stream or a property bag, written once for
// loading and saving: the control lists its properties in order, the exchange reads or writes
// them.
//
// In a stream the properties follow one another in the order they are exchanged, without names:
//   i16 / i32 / u16 bool (0 or 0xFFFF) little-endian; a blob is a u32 byte count n, then n bytes;
//   a text is a u32 count n of UTF-16 units, then the n units.
// In a property bag each property is a named value: VT_I2, VT_I4, VT_BOOL, VT_BSTR, and a blob a
// VT_ARRAY | VT_UI1 (absent when empty).
//
// Loading reads outside input: a value that cannot be read (the stream ends, a count runs past the
// stream or beyond the caller's bound, the bag holds another type) leaves the default. Since a
// stream's later positions are then unknown, every later property of a stream keeps its default
// too; a bag's properties stand alone. Loading never allocates more than the caller's bound or
// than the stream holds.
#pragma once

#include <marlin/ComPtr.h>

#include <windows.h>
#include <ocidl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marlin::ole {

class PropertyExchange {
 public:
  virtual ~PropertyExchange() = default;

  bool IsLoading() const { return loading_; }
  // Loading: the version the data was saved with (0 when it could not be read); saving: the
  // control's own. Known once ExchangeVersion ran.
  DWORD Version() const { return version_; }
  // False once a value could not be read from a stream, or could not be written.
  bool Ok() const { return ok_; }

  // The property-set version ("_Version"), exchanged first: saving writes `ownVersion`, loading
  // reads the saved one into Version().
  bool ExchangeVersion(DWORD ownVersion);

  virtual bool Short(const wchar_t* name, int16_t* value, int16_t defaultValue) = 0;
  virtual bool Long(const wchar_t* name, int32_t* value, int32_t defaultValue) = 0;
  virtual bool Bool(const wchar_t* name, bool* value, bool defaultValue) = 0;
  // An empty blob stands for an absent property. Loading refuses counts above `maxBytes`, and
  // saving refuses blobs above it, so that whatever is saved loads again.
  virtual bool Blob(const wchar_t* name, std::vector<uint8_t>* value, uint32_t maxBytes) = 0;
  // A text of at most `maxUnits` UTF-16 units, with the same bound on both sides as a blob.
  virtual bool Text(const wchar_t* name, std::wstring* value, const wchar_t* defaultValue,
                    uint32_t maxUnits) = 0;

 protected:
  explicit PropertyExchange(bool loading) : loading_(loading) {}
  void Fail() { ok_ = false; }

 private:
  bool loading_;
  DWORD version_ = 0;
  bool ok_ = true;
};

// The properties as a stream holds them, one after the other.
class StreamExchange final : public PropertyExchange {
 public:
  // Reads from `stream`'s position on.
  static StreamExchange Loading(IStream* stream);
  // Collects the bytes, for WriteTo.
  static StreamExchange Saving();

  bool Short(const wchar_t* name, int16_t* value, int16_t defaultValue) override;
  bool Long(const wchar_t* name, int32_t* value, int32_t defaultValue) override;
  bool Bool(const wchar_t* name, bool* value, bool defaultValue) override;
  bool Blob(const wchar_t* name, std::vector<uint8_t>* value, uint32_t maxBytes) override;
  bool Text(const wchar_t* name, std::wstring* value, const wchar_t* defaultValue,
            uint32_t maxUnits) override;

  // Saving: the bytes collected so far, and writing them out.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  HRESULT WriteTo(IStream* stream) const;

 private:
  StreamExchange(bool loading, IStream* stream);

  // A value stored as its little-endian `Raw` bytes.
  template <typename Raw, typename T>
  bool Scalar(T* value, T defaultValue);
  bool ReadExactly(void* data, ULONG size);
  // Reads a count and the `count * unitBytes` bytes after it, never more than is there.
  bool ReadCounted(uint32_t maxCount, size_t unitBytes, std::vector<uint8_t>* bytes);
  bool ReadValue(uint16_t* value);
  bool ReadValue(uint32_t* value);
  void Write(const void* data, size_t size);
  void WriteValue(uint16_t value);
  void WriteValue(uint32_t value);

  ComPtr<IStream> stream_;
  std::vector<uint8_t> bytes_;
};

// The properties as named values of a property bag.
class BagExchange final : public PropertyExchange {
 public:
  static BagExchange Loading(IPropertyBag* bag, IErrorLog* log);
  static BagExchange Saving(IPropertyBag* bag);

  bool Short(const wchar_t* name, int16_t* value, int16_t defaultValue) override;
  bool Long(const wchar_t* name, int32_t* value, int32_t defaultValue) override;
  bool Bool(const wchar_t* name, bool* value, bool defaultValue) override;
  bool Blob(const wchar_t* name, std::vector<uint8_t>* value, uint32_t maxBytes) override;
  bool Text(const wchar_t* name, std::wstring* value, const wchar_t* defaultValue,
            uint32_t maxUnits) override;

 private:
  BagExchange(bool loading, IPropertyBag* bag, IErrorLog* log);

  // A value of `type`, whose `field` of a VARIANT holds it.
  template <typename Raw, typename Field>
  bool Scalar(const wchar_t* name, VARTYPE type, Field field, Raw* value, Raw defaultValue);
  // Reads `name` as `type` into *value (cleared first); false when absent or of another type.
  bool Read(const wchar_t* name, VARTYPE type, VARIANT* value);
  bool Write(const wchar_t* name, VARIANT* value);

  ComPtr<IPropertyBag> bag_;
  ComPtr<IErrorLog> log_;
};

}  // namespace marlin::ole
