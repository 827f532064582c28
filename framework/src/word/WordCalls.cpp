#include <marlin/word/WordCalls.h>

#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace marlin::word {

ComPtr<IDispatch> WordCalls::Object(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                                    Arguments arguments) {
  const CallResult result = dispatch_.Get(object, kind, name, arguments);
  return result.Ok() ? result.value.AsObject() : ComPtr<IDispatch>();
}

std::optional<long> WordCalls::Long(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                                    Arguments arguments) {
  const CallResult result = dispatch_.Get(object, kind, name, arguments);
  return result.Ok() ? result.value.ToLong() : std::nullopt;
}

std::optional<float> WordCalls::Float(IDispatch* object, const wchar_t* kind, const wchar_t* name) {
  const CallResult result = dispatch_.Get(object, kind, name);
  return result.Ok() ? result.value.ToFloat() : std::nullopt;
}

std::optional<std::wstring> WordCalls::Text(IDispatch* object, const wchar_t* kind,
                                            const wchar_t* name) {
  const std::optional<Variant> text = TextVariant(object, kind, name);
  if (!text) return std::nullopt;
  return std::wstring(text->TextView());
}

std::optional<Variant> WordCalls::TextVariant(IDispatch* object, const wchar_t* kind,
                                              const wchar_t* name) {
  CallResult result = dispatch_.Get(object, kind, name);
  if (!result.Ok() || result.value.Type() != VT_BSTR) return std::nullopt;
  return std::move(result.value);
}

bool WordCalls::Put(IDispatch* object, const wchar_t* kind, const wchar_t* name, Variant value) {
  return dispatch_.Put(object, kind, name, std::move(value)).Ok();
}

bool WordCalls::Call(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                     Arguments arguments) {
  return dispatch_.Call(object, kind, name, arguments).Ok();
}

std::optional<long> WordCalls::CallForLong(IDispatch* object, const wchar_t* kind,
                                           const wchar_t* name, Arguments arguments) {
  const CallResult result = dispatch_.Call(object, kind, name, arguments);
  return result.Ok() ? result.value.ToLong() : std::nullopt;
}

HRESULT FindRunningWord(ComPtr<IDispatch>* application) {
  *application = {};
  CLSID clsid = {};
  const HRESULT found = CLSIDFromProgID(L"Word.Application", &clsid);
  if (FAILED(found)) return found;
  ComPtr<IUnknown> running;
  const HRESULT active = GetActiveObject(clsid, nullptr, running.Receive());
  if (FAILED(active)) return active;
  if (!running) return MK_E_UNAVAILABLE;
  HRESULT queried = E_NOINTERFACE;
  *application = running.As<IDispatch>(&queried);
  return *application ? S_OK : FAILED(queried) ? queried : E_NOINTERFACE;
}

ScreenUpdatingOff::ScreenUpdatingOff(WordCalls& word, IDispatch* application)
    : word_(word),
      application_(application),
      off_(word.Put(application, kind::kApplication, L"ScreenUpdating", Variant(false))) {}

void ScreenUpdatingOff::On() {
  if (!on_) on_ = word_.Put(application_, kind::kApplication, L"ScreenUpdating", Variant(true));
}

}  // namespace marlin::word
