/*
 * Loads and saves named properties through an IPropertyBag, one method per kind of value serving
 * both directions: IsLoading() picks the branch. On loading, a property that is missing, cannot be
 * converted or is too long gives the default (for a blob, an empty vector) and a false result. On
 * saving, trouble is recorded with Fail(), after which Write passes nothing more to the bag. Bag
 * access runs through Read and Write, which exchange VARIANTs that own their strings and arrays.
 */
#include <marlin/Automation.h>
#include <marlin/ole/PropertyExchange.h>

#include <cstring>

namespace marlin::ole {
namespace {

constexpr VARTYPE kBlobType = VT_ARRAY | VT_UI1;

// A safe array's elements, accessed for one scope.
class ArrayData {
 public:
  explicit ArrayData(SAFEARRAY* array) : array_(array) {
    // A null pointer records that the access failed: the destructor must then not undo it.
    if (FAILED(SafeArrayAccessData(array_, &data_))) data_ = nullptr;
  }
  ~ArrayData() {
    if (data_) SafeArrayUnaccessData(array_);
  }
  ArrayData(const ArrayData&) = delete;
  ArrayData& operator=(const ArrayData&) = delete;
  uint8_t* Bytes() const { return static_cast<uint8_t*>(data_); }

 private:
  SAFEARRAY* array_;
  void* data_ = nullptr;
};

// The element count of a one-dimensional array; false for any other shape.
bool ElementCount(SAFEARRAY* array, uint64_t* count) {
  // Bounds are inclusive and need not start at zero: 1 to 5 gives 5 - 1 + 1 = 5, and an empty
  // array's 0 to -1 gives 0. The subtraction runs in 64 bits because extreme bounds would overflow
  // a LONG.
  LONG lower = 0, upper = 0;
  if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(array, 1, &upper)))
    return false;
  *count = upper >= lower ? static_cast<uint64_t>(static_cast<int64_t>(upper) - lower + 1) : 0;
  return true;
}

}  // namespace

BagExchange::BagExchange(bool loading, IPropertyBag* bag, IErrorLog* log)
    : PropertyExchange(loading),
      bag_(ComPtr<IPropertyBag>::Share(bag)),
      log_(ComPtr<IErrorLog>::Share(log)) {}

BagExchange BagExchange::Loading(IPropertyBag* bag, IErrorLog* log) {
  return BagExchange(true, bag, log);
}

BagExchange BagExchange::Saving(IPropertyBag* bag) { return BagExchange(false, bag, nullptr); }

// `field` returns a reference into the VARIANT, so one accessor both stores the value on saving
// and fetches it on loading. It must name the member that belongs to `type`.
template <typename Raw, typename Field>
bool BagExchange::Scalar(const wchar_t* name, VARTYPE type, Field field, Raw* value,
                         Raw defaultValue) {
  Variant v;
  if (!IsLoading()) {
    V_VT(v.Get()) = type;
    field(v.Get()) = *value;
    return Write(name, v.Get());
  }
  const bool read = Read(name, type, v.Get());
  *value = read ? field(v.Get()) : defaultValue;
  return read;
}

bool BagExchange::Short(const wchar_t* name, int16_t* value, int16_t defaultValue) {
  return Scalar(
      name, VT_I2, [](VARIANT* v) -> SHORT& { return V_I2(v); }, value, defaultValue);
}

bool BagExchange::Long(const wchar_t* name, int32_t* value, int32_t defaultValue) {
  return Scalar(
      name, VT_I4, [](VARIANT* v) -> LONG& { return V_I4(v); }, value, defaultValue);
}

bool BagExchange::Bool(const wchar_t* name, bool* value, bool defaultValue) {
  VARIANT_BOOL raw = *value ? VARIANT_TRUE : VARIANT_FALSE;
  const bool read = Scalar(
      name, VT_BOOL, [](VARIANT* v) -> VARIANT_BOOL& { return V_BOOL(v); }, &raw,
      static_cast<VARIANT_BOOL>(defaultValue ? VARIANT_TRUE : VARIANT_FALSE));
  *value = raw != VARIANT_FALSE;
  return read;
}

bool BagExchange::Blob(const wchar_t* name, std::vector<uint8_t>* value, uint32_t maxBytes) {
  Variant v;
  if (!IsLoading()) {
    if (value->size() > maxBytes) Fail();
    // An empty blob is an absent property.
    if (!Ok() || value->empty()) return Ok();
    // The size fits a ULONG, as a blob above the 32-bit `maxBytes` has failed before this.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(value->size()));
    if (!array) {
      Fail();
      return false;
    }
    V_VT(v.Get()) = kBlobType;
    V_ARRAY(v.Get()) = array;  // the variant owns it from here
    // Declared after `v` and so destroyed before it: a safe array cannot be destroyed while it is
    // still accessed.
    const ArrayData data(array);
    if (!data.Bytes()) {
      Fail();
      return false;
    }
    std::memcpy(data.Bytes(), value->data(), value->size());
    return Write(name, v.Get());
  }
  // Cleared first, so that each failure below leaves an empty blob.
  value->clear();
  uint64_t count = 0;
  if (!Read(name, kBlobType, v.Get()) || !ElementCount(V_ARRAY(v.Get()), &count) ||
      count > maxBytes)
    return false;
  const ArrayData data(V_ARRAY(v.Get()));
  if (!data.Bytes() && count > 0) return false;
  value->assign(data.Bytes(), data.Bytes() + count);
  return true;
}

bool BagExchange::Text(const wchar_t* name, std::wstring* value, const wchar_t* defaultValue,
                       uint32_t maxUnits) {
  if (!IsLoading()) {
    if (value->size() > maxUnits) Fail();
    Variant v(*value);
    // A null BSTR stands for an empty string; for any other text it means the allocation failed.
    if (!V_BSTR(v.Get()) && !value->empty()) Fail();
    return Ok() && Write(name, v.Get());
  }
  Variant v;
  // `text` belongs to `v`. A null one has length 0 and gives the default, while an allocated empty
  // string is a value of its own.
  const BSTR text = Read(name, VT_BSTR, v.Get()) ? V_BSTR(v.Get()) : nullptr;
  const UINT length = SysStringLen(text);
  if (!text || length > maxUnits) {
    *value = defaultValue;
    return false;
  }
  value->assign(text, length);
  return true;
}

bool BagExchange::Read(const wchar_t* name, VARTYPE type, VARIANT* value) {
  VariantClear(value);
  // VariantClear resets only the type. Under the type set next, leftover bits would pass for a
  // live string or array pointer.
  std::memset(value, 0, sizeof *value);
  // The type asked for; a bag may still answer with another one.
  V_VT(value) = type;
  if (FAILED(bag_->Read(name, value, log_.Get()))) {
    // Resets the type without freeing anything, since after a failure it may not match the
    // contents.
    VariantInit(value);
    return false;
  }
  if (V_VT(value) == type) return true;
  // Converts in place: a bag that answers a VT_I4 request with the string "12" still yields 12.
  if (SUCCEEDED(VariantChangeType(value, value, 0, type))) return true;
  VariantClear(value);
  return false;
}

bool BagExchange::Write(const wchar_t* name, VARIANT* value) {
  if (Ok() && FAILED(bag_->Write(name, value))) Fail();
  return Ok();
}

}  // namespace marlin::ole
