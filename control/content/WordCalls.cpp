/*
 * Turns calls on Word's objects into typed values that are empty on failure, so that a caller
 * needs one test per call. Every call goes through the one dispatch_, which remembers DISPIDs by
 * kind and name and counts the calls. The HRESULT and the error text of a failed call are dropped
 * here.
 */
#include "WordCalls.h"

namespace marlin::content {

ComPtr<IDispatch> WordCalls::Object(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                                    std::vector<Variant> arguments) {
  const CallResult result = dispatch_.Get(object, kind, name, std::move(arguments));
  return result.Ok() ? result.value.AsObject() : ComPtr<IDispatch>();
}

std::optional<long> WordCalls::Long(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                                    std::vector<Variant> arguments) {
  const CallResult result = dispatch_.Get(object, kind, name, std::move(arguments));
  // Another type is converted where possible: a string "12" gives 12, while one that is no number
  // gives nothing.
  return result.Ok() ? result.value.ToLong() : std::nullopt;
}

std::optional<float> WordCalls::Float(IDispatch* object, const wchar_t* kind, const wchar_t* name) {
  const CallResult result = dispatch_.Get(object, kind, name);
  return result.Ok() ? result.value.ToFloat() : std::nullopt;
}

std::optional<std::wstring> WordCalls::Text(IDispatch* object, const wchar_t* kind,
                                            const wchar_t* name) {
  const CallResult result = dispatch_.Get(object, kind, name);
  // Checked first because AsText() would convert: a number 5 would come back as "5", and a value
  // that cannot convert as an empty text.
  if (!result.Ok() || result.value.Type() != VT_BSTR) return std::nullopt;
  return result.value.AsText();
}

bool WordCalls::Put(IDispatch* object, const wchar_t* kind, const wchar_t* name, Variant value) {
  return dispatch_.Put(object, kind, name, std::move(value)).Ok();
}

bool WordCalls::Call(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                     std::vector<Variant> arguments) {
  // Tells only that the call went through. A method that answers false still succeeds, so its
  // answer has to be read with CallForLong.
  return dispatch_.Call(object, kind, name, std::move(arguments)).Ok();
}

std::optional<long> WordCalls::CallForLong(IDispatch* object, const wchar_t* kind,
                                           const wchar_t* name, std::vector<Variant> arguments) {
  const CallResult result = dispatch_.Call(object, kind, name, std::move(arguments));
  return result.Ok() ? result.value.ToLong() : std::nullopt;
}

}  // namespace marlin::content
