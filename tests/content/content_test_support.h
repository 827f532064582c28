// What the content tests share: expected content bytes written out by hand, a document built
// through Word's object model, and one extraction into a fresh block as the control makes it.
#pragma once

#include "word_test_support.h"

#include <ByteBuilder.h>
#include <DocContent.h>
#include <marlin/Automation.h>
#include <marlin/ScopedHandle.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace content_testing {

using marlin::ComPtr;
using marlin::Variant;
using marlin_testing::Bytes;
using wordhost_testing::Object;

// --- expected bytes

inline Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }
inline Bytes Marker(const char* marker) { return Text(marker); }
inline Bytes U32(uint32_t value) {
  Bytes b;
  marlin_testing::PutU32(b, value);
  return b;
}
inline Bytes Pair(int32_t start, int32_t end) {
  Bytes b = U32(static_cast<uint32_t>(start));
  marlin_testing::PutU32(b, static_cast<uint32_t>(end));
  return b;
}
inline Bytes Colour(int32_t index) { return U32(static_cast<uint32_t>(index)); }
inline Bytes Align(uint16_t alignment) {
  Bytes b;
  marlin_testing::PutU16(b, alignment);
  return b;
}
inline Bytes F32(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return U32(bits);
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) marlin_testing::Append(all, part);
  return all;
}

// A story block with the passes that find nothing left at their marker: `bold` and `italic` are
// the pairs after "BOLD" and "ITALIC", `automatic` those after colour 0; no other pass matches.
struct Runs {
  std::vector<std::pair<int32_t, int32_t>> bold, italic, automatic;
};
inline Bytes Story(const char* text, const Runs& runs, std::initializer_list<uint16_t> alignments) {
  Bytes b = Text(text);
  auto section = [&](Bytes marker, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    marlin_testing::Append(b, marker);
    for (const auto& p : pairs) marlin_testing::Append(b, Pair(p.first, p.second));
  };
  section(Marker("BOLD"), runs.bold);
  section(Marker("ITALIC"), runs.italic);
  for (const char* marker :
       {"UNDERLINE", "STRIKE", "DBLSTRIKE", "SUB", "SUPER", "ALLCAPS", "SMALLCAPS"})
    section(Marker(marker), {});
  section(Colour(0), runs.automatic);
  for (int32_t c = 1; c <= 16; ++c) section(Colour(c), {});
  for (uint16_t a : alignments) marlin_testing::Append(b, Align(a));
  return b;
}

// --- documents built through the object model

class DocumentBuilder {
 public:
  explicit DocumentBuilder(ComPtr<IDispatch> document) : document_(std::move(document)) {}

  // Adds text before the final paragraph mark.
  void Append(const std::wstring& text) {
    ComPtr<IDispatch> content = Object(marlin::Get(document_.Get(), L"Content"));
    ASSERT_TRUE(marlin::Call(content.Get(), L"InsertAfter", {Variant(text)}).Ok());
  }
  // Sets Font.<property> over [start, end) of the main text.
  void Format(long start, long end, const wchar_t* property, long value) {
    SetFont(Range(start, end).Get(), property, value);
  }
  void AlignParagraph(long number, long alignment) {
    ComPtr<IDispatch> paragraphs = Object(marlin::Get(document_.Get(), L"Paragraphs"));
    ComPtr<IDispatch> paragraph =
        Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(number)}));
    ASSERT_TRUE(marlin::Put(paragraph.Get(), L"Alignment", Variant(alignment)).Ok());
  }
  ComPtr<IDispatch> AddTextBox(float left, float top, float width, float height) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document_.Get(), L"Shapes"));
    return Object(
        marlin::Call(shapes.Get(), L"AddTextbox",
                     {Variant(1L), Variant(left), Variant(top), Variant(width), Variant(height)}));
  }
  static ComPtr<IDispatch> TextOf(IDispatch* shape) {
    ComPtr<IDispatch> frame = Object(marlin::Get(shape, L"TextFrame"));
    return Object(marlin::Get(frame.Get(), L"TextRange"));
  }
  // An inline picture from `file` at `position`, scaled.
  void AddPicture(const std::string& file, long position, float scaleHeight, float scaleWidth) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document_.Get(), L"InlineShapes"));
    ComPtr<IDispatch> picture = Object(
        marlin::Call(shapes.Get(), L"AddPicture",
                     {Variant(std::wstring(file.begin(), file.end())), Variant::Missing(),
                      Variant::Missing(), Variant::Object(Range(position, position).Get())}));
    ASSERT_TRUE(picture);
    ASSERT_TRUE(marlin::Put(picture.Get(), L"ScaleHeight", Variant(scaleHeight)).Ok());
    ASSERT_TRUE(marlin::Put(picture.Get(), L"ScaleWidth", Variant(scaleWidth)).Ok());
  }

  ComPtr<IDispatch> Range(long start, long end) {
    return Object(marlin::Call(document_.Get(), L"Range", {Variant(start), Variant(end)}));
  }
  static void SetFont(IDispatch* range, const wchar_t* property, long value) {
    ComPtr<IDispatch> font = Object(marlin::Get(range, L"Font"));
    ASSERT_TRUE(marlin::Put(font.Get(), property, Variant(value)).Ok()) << "Font." << property;
  }

 private:
  ComPtr<IDispatch> document_;
};

// --- extractions

// A block as the control hands it in: 102400 zero bytes.
inline marlin::GlobalBlock NewContentBlock() {
  marlin::GlobalBlock block;
  block.AllocateZeroed(marlin::content::kInitialCapacity);
  return block;
}

inline Bytes BytesOf(HGLOBAL block, size_t count) {
  marlin::GlobalLockGuard lock(block);
  if (!lock.Bytes() || lock.Size() < count) return {};
  return Bytes(lock.Bytes(), lock.Bytes() + count);
}

struct Extraction {
  marlin::GlobalBlock block;
  HGLOBAL returned = nullptr;
  LONG length = 0;
  LONG code = 0;
  Bytes Content() const { return BytesOf(block.Get(), static_cast<size_t>(length)); }
};

// One extraction from the running Word into a new block; the block stays owned by the result.
inline Extraction Extract(const std::string& logFolder = "") {
  Extraction e;
  e.block = NewContentBlock();
  e.returned = marlin::content::GetDocContent2(e.block.Get(), &e.length, &e.code, logFolder);
  if (e.returned) {
    e.block.Take();
    e.block.Reset(e.returned);
  }
  return e;
}

inline bool ScreenUpdating(IDispatch* word) {
  return marlin::Get(word, L"ScreenUpdating").value.AsBool(false);
}

}  // namespace content_testing
