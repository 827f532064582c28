// The Document object and the objects that work on its text: Range, Font, Find, Paragraphs,
// Paragraph and TextRetrievalMode.
#pragma once

#include "Dispatch.h"
#include "DocumentContainer.h"

#include <Anchor.h>
#include <CharFormat.h>
#include <Document.h>

#include <InlineShapes.h>
#include <marlin/ComPtr.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wordhost {

class ApplicationObject;
class EmbeddedObject;
class RangeObject;

// Also the container of its embedded objects (DocumentContainer), as Word's document is.
class DocumentObject final : public DispatchObject<IWordDocument>, public DocumentContainer {
 public:
  MARLIN_FORWARD_IUNKNOWN

  // A new document, or one read from `path` (model given).
  DocumentObject(ApplicationObject* application, std::wstring name);
  DocumentObject(ApplicationObject* application, std::unique_ptr<Document> model,
                 std::wstring path);

  // IWordDocument
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_FullName(BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_Content(IWordRange** range) override;
  HRESULT STDMETHODCALLTYPE Range(VARIANT* start, VARIANT* end, IWordRange** range) override;
  HRESULT STDMETHODCALLTYPE get_Paragraphs(IWordParagraphs** paragraphs) override;
  HRESULT STDMETHODCALLTYPE get_Saved(VARIANT_BOOL* saved) override;
  HRESULT STDMETHODCALLTYPE put_Saved(VARIANT_BOOL saved) override;
  HRESULT STDMETHODCALLTYPE Close(VARIANT* saveChanges, VARIANT* originalFormat,
                                  VARIANT* routeDocument) override;
  HRESULT STDMETHODCALLTYPE get_Bookmarks(IWordBookmarks** bookmarks) override;
  HRESULT STDMETHODCALLTYPE get_Hyperlinks(IWordHyperlinks** hyperlinks) override;
  HRESULT STDMETHODCALLTYPE get_PageSetup(IWordPageSetup** setup) override;
  HRESULT STDMETHODCALLTYPE get_Shapes(IWordShapes** shapes) override;
  HRESULT STDMETHODCALLTYPE get_InlineShapes(IWordInlineShapes** shapes) override;
  HRESULT STDMETHODCALLTYPE PrintOut(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                     VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                     VARIANT*, VARIANT*) override;
  HRESULT STDMETHODCALLTYPE Save() override;
  HRESULT STDMETHODCALLTYPE SaveAs(VARIANT* fileName, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                   VARIANT*, VARIANT*) override;
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override;
  HRESULT STDMETHODCALLTYPE Activate() override;

  const std::wstring& Name() const { return name_; }
  // The file the document was read from or saved to; empty for a new one.
  const std::wstring& FilePath() const { return path_; }
  // Where the document's selection is; null once the document is closed.
  RangeObject* Selection() { return selection_.Get(); }
  // Null once the document is closed: objects that still refer to it then fail.
  Document* Model() { return model_.get(); }
  // Ends the document: its embedded objects close, its model goes, and with it every range's
  // story.
  void Detach();

  // Embeds a new object of class `progId` as an inline shape at `position` and activates it.
  HRESULT Embed(const std::wstring& progId, size_t position, std::shared_ptr<InlineShape>* shape);
  // The running object of an inline shape, loaded from its data (without activating it) when it
  // does not run yet; null with the error recorded when it cannot run.
  EmbeddedObject* RunningObject(const std::shared_ptr<InlineShape>& shape);
  // Activates an inline shape's object in place.
  HRESULT ActivateObject(const std::shared_ptr<InlineShape>& shape);
  // Draws an inline shape's running object; false when it does not run.
  bool DrawRunningObject(const InlineShape& shape, HDC dc, const RECT& bounds);
  // Closes the objects of shapes that left the document.
  void DropClosedObjects();
  // Deactivates the objects active in place (a click elsewhere, Escape); their pictures are
  // taken again, so the document shows them as they were left.
  void DeactivateObjects();
  // Keeps the windows of active objects over their shapes after the document moved.
  void MoveActiveObjects();

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  ApplicationObject* application_;  // not counted: the application holds its documents
  std::wstring name_;
  std::wstring path_;
  std::unique_ptr<Document> model_;
  // Refers back to this document: Detach breaks the circle.
  marlin::ComPtr<RangeObject> selection_;
  // The embedded objects that run, by their inline shape.
  std::map<const InlineShape*, marlin::ComPtr<EmbeddedObject>> running_;

  // Writes each running object's data and picture into its shape, before the document is saved.
  void StoreRunningObjects();
};

// What a range's Find is set to search for. Word keeps it with the range: every read of
// Range.Find gives the same settings.
struct FindSettings {
  std::wstring text;
  bool format = false;
  PartialCharFormat criteria;
  // What the last successful Execute made of the range: while the range still is that match,
  // the next Execute goes on after it, as Word's Find loops rely on.
  std::optional<Span> found;
};

// A range of a story; its positions follow edits.
class RangeObject final : public DispatchObject<IWordRange> {
 public:
  RangeObject(DocumentObject* document, Story& story, Span span);

  // IWordRange
  HRESULT STDMETHODCALLTYPE get_Text(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Text(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Start(long* value) override;
  HRESULT STDMETHODCALLTYPE put_Start(long value) override;
  HRESULT STDMETHODCALLTYPE get_End(long* value) override;
  HRESULT STDMETHODCALLTYPE put_End(long value) override;
  HRESULT STDMETHODCALLTYPE get_Font(IWordFont** font) override;
  HRESULT STDMETHODCALLTYPE get_Find(IWordFind** find) override;
  HRESULT STDMETHODCALLTYPE get_Paragraphs(IWordParagraphs** paragraphs) override;
  HRESULT STDMETHODCALLTYPE get_TextRetrievalMode(IWordTextRetrievalMode** mode) override;
  HRESULT STDMETHODCALLTYPE Collapse(VARIANT* direction) override;
  HRESULT STDMETHODCALLTYPE InsertBefore(BSTR text) override;
  HRESULT STDMETHODCALLTYPE InsertAfter(BSTR text) override;
  HRESULT STDMETHODCALLTYPE Delete(VARIANT* unit, VARIANT* count, long* deleted) override;
  HRESULT STDMETHODCALLTYPE SetRange(long start, long end) override;
  HRESULT STDMETHODCALLTYPE Select() override;

  // Null when the document or story is gone (an error has then been recorded).
  Story* LiveStory();
  Anchor& Position() { return anchor_; }
  DocumentObject* Owner() const { return document_.Get(); }

  bool includeFieldCodes = false;
  bool includeHiddenText = false;
  FindSettings find;

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  HRESULT Gone();

  marlin::ComPtr<DocumentObject> document_;
  Anchor anchor_;
};

// The host's own range behind an object a caller hands back (an anchor argument); null for anything
// else, another program's object included.
RangeObject* HostRangeOf(IDispatch* object);

}  // namespace wordhost
