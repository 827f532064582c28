#include "DocumentObject.h"

#include "Application.h"
#include "Collections.h"
#include "HostSettings.h"
#include "Printer.h"
#include "RangeObjects.h"

#include "EmbeddedObject.h"

#include <DocumentFile.h>
#include <EmbeddedPayload.h>

#include <cmath>

namespace wordhost {
namespace {

// Close's and Quit's SaveChanges: only wdSaveChanges (-1) saves; wdPromptToSaveChanges has
// nobody to ask in an automated host and is taken as not saving.
constexpr long kSaveChanges = -1;

}  // namespace

DocumentObject::DocumentObject(ApplicationObject* application, std::wstring name)
    : DocumentObject(application, std::make_unique<Document>(), std::wstring()) {
  name_ = std::move(name);
}

DocumentObject::DocumentObject(ApplicationObject* application, std::unique_ptr<Document> model,
                               std::wstring path)
    : application_(application),
      name_(FileNameOf(path)),
      path_(std::move(path)),
      model_(std::move(model)) {
  selection_ = marlin::ComPtr<RangeObject>(new RangeObject(this, model_->mainStory(), {0, 0}));
  selection_->Position().MarkAsInsertionPoint();
}

IUnknown* DocumentObject::FindInterface(REFIID iid) {
  if (iid == IID_IParseDisplayName || iid == IID_IOleContainer)
    return static_cast<IOleContainer*>(this);
  if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
  return DispatchObject::FindInterface(iid);
}

void DocumentObject::Detach() {
  for (auto& running : running_) running.second->Close();
  running_.clear();
  application_ = nullptr;
  selection_.Reset();
  model_.reset();
}

namespace {

// HIMETRIC per point is 2540 / 72; multiplying first keeps whole points exact.
LONG HimetricOf(float points) { return std::lround(points * 2540.0f / 72.0f); }
float PointsOf(LONG himetric) { return static_cast<float>(himetric) * 72.0f / 2540.0f; }

// An inline object's extent in HIMETRIC: its box in the layout. Rounded, not cut: the natural
// size read from an object must give it back exactly its own extent.
SIZEL ExtentOf(const InlineShapeData& data) {
  const BoxSize box = ScaledSize(data);
  return {HimetricOf(box.width), HimetricOf(box.height)};
}

}  // namespace

HRESULT DocumentObject::Embed(const std::wstring& progId, size_t position,
                              std::shared_ptr<InlineShape>* shape) {
  if (!model_ || !application_) return Fail(kObjectDeleted, L"The object has been deleted.");
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid)))
    return Fail(REGDB_E_CLASSNOTREG,
                L"The program used to create this object is " + progId +
                    L". That program is either not installed on your computer or it is not "
                    L"responding.");
  InlineShapeData data;
  data.type = 1;
  data.progId = progId;
  EmbeddedPayload payload;
  payload.clsid = clsid;
  data.payload = payload.Serialize();
  const std::shared_ptr<InlineShape> added = model_->inlineShapes().Add(position, data);
  marlin::ComPtr<EmbeddedObject> object;
  // A new object keeps the extent it comes with, and that is the shape's natural size, as in Word;
  // one that does not tell a usable extent gets the default box.
  HRESULT hr = EmbeddedObject::Create(clsid, application_->HostWindow(), this, nullptr, nullptr,
                                      EmbeddedPayload::kStream, &object);
  if (FAILED(hr)) {
    model_->inlineShapes().Delete(*added);
    return Fail(hr, L"The object could not be created.");
  }
  SIZEL extent = {};
  const BoxSize natural =
      object->Extent(&extent) ? BoxSize{PointsOf(extent.cx), PointsOf(extent.cy)} : BoxSize();
  if (IsNaturalSize(natural)) {
    added->data().naturalSize = natural;
    model_->SetModified(true);  // the box the layout gives the shape
  } else {
    object->SetExtent(ExtentOf(added->data()));
  }
  running_[added.get()] = object;
  // The object runs from here on: a control does what it does when its window is made.
  hr = object->Activate(application_->ShapeRect(this, added->Start()));
  if (FAILED(hr)) {
    object->Close();
    running_.erase(added.get());
    model_->inlineShapes().Delete(*added);
    return Fail(hr, L"The object could not be activated.");
  }
  *shape = added;
  return S_OK;
}

EmbeddedObject* DocumentObject::RunningObject(const std::shared_ptr<InlineShape>& shape) {
  auto found = running_.find(shape.get());
  if (found != running_.end()) return found->second.Get();
  EmbeddedPayload payload;
  if (!model_ || !application_ || !EmbeddedPayload::Parse(shape->data().payload, &payload)) {
    Fail(E_FAIL, L"The embedded object is not running.");
    return nullptr;
  }
  marlin::ComPtr<EmbeddedObject> object;
  const SIZEL extent = ExtentOf(shape->data());
  const HRESULT hr = EmbeddedObject::Create(payload.clsid, application_->HostWindow(), this,
                                            &extent, &payload.data, payload.persistence, &object);
  if (FAILED(hr)) {
    Fail(hr, L"The embedded object is not running.");
    return nullptr;
  }
  return (running_[shape.get()] = object).Get();
}

HRESULT DocumentObject::ActivateObject(const std::shared_ptr<InlineShape>& shape) {
  EmbeddedObject* object = RunningObject(shape);
  if (!object) return E_FAIL;
  if (object->Active()) return S_OK;
  const HRESULT hr = object->Activate(application_->ShapeRect(this, shape->Start()));
  return FAILED(hr) ? Fail(hr, L"The object could not be activated.") : S_OK;
}

bool DocumentObject::DrawRunningObject(const InlineShape& shape, HDC dc, const RECT& bounds) {
  auto found = running_.find(&shape);
  return found != running_.end() && found->second->Draw(dc, bounds);
}

void DocumentObject::DropClosedObjects() {
  if (!model_) return;
  for (auto it = running_.begin(); it != running_.end();) {
    bool inDocument = false;
    const InlineShapes& shapes = model_->inlineShapes();
    for (size_t i = 0; i < shapes.Count() && !inDocument; ++i)
      inDocument = shapes.At(i).get() == it->first;
    if (inDocument) {
      ++it;
    } else {
      it->second->Close();
      it = running_.erase(it);
    }
  }
}

void DocumentObject::DeactivateObjects() {
  bool any = false;
  for (auto& running : running_) {
    if (!running.second->Active()) continue;
    running.second->Deactivate();
    any = true;
  }
  if (any) StoreRunningObjects();
}

void DocumentObject::MoveActiveObjects() {
  if (!model_ || !application_) return;
  for (auto& running : running_) {
    if (running.second->Active())
      running.second->MoveTo(application_->ShapeRect(this, running.first->Start()));
  }
}

void DocumentObject::StoreRunningObjects() {
  if (!model_) return;
  const InlineShapes& shapes = model_->inlineShapes();
  for (size_t i = 0; i < shapes.Count(); ++i) {
    const std::shared_ptr<InlineShape> shape = shapes.At(i);
    auto found = running_.find(shape.get());
    if (found == running_.end()) continue;
    EmbeddedPayload payload;
    if (!EmbeddedPayload::Parse(shape->data().payload, &payload)) continue;
    std::vector<uint8_t> data;
    uint32_t persistence = EmbeddedPayload::kStream;
    if (SUCCEEDED(found->second->Save(&data, &persistence))) {
      payload.data = std::move(data);
      payload.persistence = persistence;
    }
    const SIZEL extent = ExtentOf(shape->data());
    HDC screen = GetDC(nullptr);
    const SIZE pixels = {MulDiv(extent.cx, GetDeviceCaps(screen, LOGPIXELSX), 2540),
                         MulDiv(extent.cy, GetDeviceCaps(screen, LOGPIXELSY), 2540)};
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> picture = found->second->Picture(pixels);
    if (!picture.empty()) payload.picture = std::move(picture);
    shape->data().payload = payload.Serialize();
  }
}

HRESULT DocumentObject::get_Name(BSTR* name) { return CopyText(name_, name); }

HRESULT DocumentObject::get_FullName(BSTR* name) {
  return CopyText(path_.empty() ? name_ : path_, name);
}

HRESULT DocumentObject::get_Path(BSTR* path) {
  const size_t slash = path_.find_last_of(L"\\/");
  return CopyText(slash == std::wstring::npos ? std::wstring() : path_.substr(0, slash), path);
}

HRESULT DocumentObject::Activate() {
  if (!model_ || !application_) return Fail(kObjectDeleted, L"The object has been deleted.");
  application_->ActivateDocument(this);
  return S_OK;
}

HRESULT DocumentObject::Save() {
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  if (path_.empty()) return Fail(E_FAIL, L"The document has no file yet: save it with SaveAs.");
  StoreRunningObjects();
  FileError error;
  if (!SaveDocumentFile(*model_, path_, &error)) return Fail(STG_E_CANTSAVE, error.message);
  model_->SetModified(false);
  return S_OK;
}

HRESULT DocumentObject::SaveAs(VARIANT* fileName, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                               VARIANT*) {
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  const std::wstring path = OptionalText(fileName).value_or(L"");
  if (path.empty()) return Fail(E_INVALIDARG, L"SaveAs needs a file name.");
  StoreRunningObjects();
  FileError error;
  if (!SaveDocumentFile(*model_, path, &error)) return Fail(STG_E_CANTSAVE, error.message);
  path_ = path;
  name_ = FileNameOf(path);
  model_->SetModified(false);
  return S_OK;
}

HRESULT DocumentObject::get_Content(IWordRange** range) {
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  Story& story = model_->mainStory();
  return HandOut(new RangeObject(this, story, {0, story.Length()}), range);
}

HRESULT DocumentObject::Range(VARIANT* start, VARIANT* end, IWordRange** range) {
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  Story& story = model_->mainStory();
  long first = 0, last = 0;
  if (!OptionalLong(start, 0, &first) || !OptionalLong(end, first, &last))
    return Fail(DISP_E_TYPEMISMATCH, L"Start and End must be numbers.");
  if (first < 0 || last < 0 || first > last)
    return Fail(kValueOutOfRange, L"The value is out of range.");
  const size_t length = story.Length();
  return HandOut(new RangeObject(this, story,
                                 {std::min<size_t>(first, length), std::min<size_t>(last, length)}),
                 range);
}

HRESULT DocumentObject::get_Paragraphs(IWordParagraphs** paragraphs) {
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  Story& story = model_->mainStory();
  return HandOut(NewParagraphs(this, story, {0, story.Length()}), paragraphs);
}

HRESULT DocumentObject::get_Saved(VARIANT_BOOL* saved) {
  if (!saved) return E_POINTER;
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  *saved = model_->modified() ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT DocumentObject::put_Saved(VARIANT_BOOL saved) {
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  model_->SetModified(saved == VARIANT_FALSE);
  return S_OK;
}

HRESULT DocumentObject::Close(VARIANT* saveChanges, VARIANT*, VARIANT*) {
  if (!model_ || !application_) return Fail(kObjectDeleted, L"The object has been deleted.");
  long save = 0;
  if (!OptionalLong(saveChanges, 0, &save)) return Fail(DISP_E_TYPEMISMATCH, L"Type mismatch.");
  if (save == kSaveChanges && model_->modified()) {
    const HRESULT hr = Save();
    if (FAILED(hr)) return hr;
  }
  marlin::ComPtr<DocumentObject> keep = marlin::ComPtr<DocumentObject>::Share(this);
  application_->CloseDocument(this);
  return S_OK;
}

// Prints the whole document whatever the arguments say, as Word does with its defaults.
HRESULT DocumentObject::PrintOut(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                 VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                 VARIANT*, VARIANT*) {
  if (!model_) return Fail(kObjectDeleted, L"The object has been deleted.");
  std::wstring error;
  DropClosedObjects();
  // Every embedded object draws itself on paper: those that do not run yet are loaded (not
  // activated); one whose class is missing prints the picture it left.
  const InlineShapes& shapes = model_->inlineShapes();
  for (size_t i = 0; i < shapes.Count(); ++i) {
    if (shapes.At(i)->data().type == 1) RunningObject(shapes.At(i));
  }
  SetErrorInfo(0, nullptr);
  const auto paint = [this](const InlineShape& shape, HDC dc, const RECT& bounds) {
    return DrawRunningObject(shape, dc, bounds);
  };
  if (!PrintDocument(*model_, PrinterFolder(), paint, &error)) return Fail(E_FAIL, error);
  return S_OK;
}

// The collections are views of the model; a closed document makes them fail.
#define WORDHOST_COLLECTION(Property, Interface, Make)                         \
  HRESULT DocumentObject::get_##Property(Interface** out) {                    \
    if (!model_) return Fail(kObjectDeleted, L"The object has been deleted."); \
    return HandOut(Make(this), out);                                           \
  }
WORDHOST_COLLECTION(Bookmarks, IWordBookmarks, NewBookmarks)
WORDHOST_COLLECTION(Hyperlinks, IWordHyperlinks, NewHyperlinks)
WORDHOST_COLLECTION(PageSetup, IWordPageSetup, NewPageSetup)
WORDHOST_COLLECTION(Shapes, IWordShapes, NewShapes)
WORDHOST_COLLECTION(InlineShapes, IWordInlineShapes, NewInlineShapes)
#undef WORDHOST_COLLECTION

}  // namespace wordhost
