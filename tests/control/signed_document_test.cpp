#include "signed_document_test.h"

#include "ByteBuilder.h"

#include <MetafilePicture.h>

#include <cstdio>

namespace control_testing {

// ---------------------------------------------------------------------------------------------
// What the control keeps in the document

// The control's saved data: version, extent, MarlinMode, then the token and the two pictures as
// counted blobs. False when the bytes do not hold that.
bool ParseControlProperties(const Bytes& data, ControlProperties* properties) {
  size_t at = 14;
  if (data.size() < at) return false;
  for (Bytes* blob : {&properties->token, &properties->safe, &properties->invalid}) {
    if (data.size() - at < 4) return false;
    const uint32_t count = marlin_testing::GetU32(data, at);
    at += 4;
    if (data.size() - at < count) return false;
    blob->assign(data.begin() + at, data.begin() + at + count);
    at += count;
  }
  return at == data.size();
}

// The control's inline shape in a document file; null when it has none.
const wordhost::InlineShapeData* ControlData(const wordhost::Document& document) {
  for (size_t i = 0; i < document.inlineShapes().Count(); ++i) {
    if (document.inlineShapes().At(i)->data().progId == kProgId)
      return &document.inlineShapes().At(i)->data();
  }
  return nullptr;
}

// A persisted picture played the way the control plays it, into a window-sized rectangle.
PixelGrid PlayedPicture(const Bytes& blob) {
  marlin::control::MetafilePicture picture(L"picture");
  if (!picture.FromBlob(blob) || picture.Empty()) return PixelGrid();
  return PixelGrid::Drawn(kControlWidth, kControlHeight, [&picture](HDC dc) {
    const RECT all = {0, 0, kControlWidth, kControlHeight};
    picture.Draw(dc, all);
  });
}

// An enhanced metafile played onto a white grid of `width` x `height`.
PixelGrid PlayedEnhMetafile(HENHMETAFILE metafile, int width, int height) {
  return PixelGrid::Drawn(width, height, [metafile, width, height](HDC dc) {
    const RECT all = {0, 0, width, height};
    PlayEnhMetaFile(dc, metafile, &all);
  });
}

PixelGrid PlayedEnhMetafile(const Bytes& bits, int width, int height) {
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
  if (!metafile) return PixelGrid();
  PixelGrid grid = PlayedEnhMetafile(metafile, width, height);
  DeleteEnhMetaFile(metafile);
  return grid;
}

// A printed page (one enhanced metafile), played at the screen's resolution.
PixelGrid PrintedPage(const std::string& path) {
  HENHMETAFILE page = GetEnhMetaFileA(path.c_str());
  if (!page) return PixelGrid();
  ENHMETAHEADER header = {};
  GetEnhMetaFileHeader(page, sizeof header, &header);
  // The frame is in hundredths of a millimetre.
  const int width = MulDiv(header.rclFrame.right - header.rclFrame.left, 96, 2540);
  const int height = MulDiv(header.rclFrame.bottom - header.rclFrame.top, 96, 2540);
  PixelGrid grid = PlayedEnhMetafile(page, width, height);
  DeleteEnhMetaFile(page);
  return grid;
}

// ---------------------------------------------------------------------------------------------
// The signed sample document, shared by the tests of one build

namespace {

// A folder of the temporary folder named after the build of the host, the control, the toolkit
// and this program, so that a rebuilt control never meets a document an older one signed.
std::string SharedFolder() {
  uint64_t stamp = 1469598103934665603ull;
  for (const char* name : {"MARLIN.ocx", "MarlinTk.dll", "wordhost.exe"}) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA((marlin_testing::BuildFolder() + "\\" + name).c_str(),
                         GetFileExInfoStandard, &data);
    stamp = (stamp ^ data.ftLastWriteTime.dwLowDateTime) * 1099511628211ull;
    stamp = (stamp ^ data.ftLastWriteTime.dwHighDateTime) * 1099511628211ull;
  }
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  WIN32_FILE_ATTRIBUTE_DATA self = {};
  GetFileAttributesExA(module, GetFileExInfoStandard, &self);
  stamp = (stamp ^ self.ftLastWriteTime.dwLowDateTime) * 1099511628211ull;
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  char name[64] = {};
  snprintf(name, sizeof name, "marlin-signed-%016llx", static_cast<unsigned long long>(stamp));
  return std::string(temp) + name;
}

}  // namespace

std::string SharedSignedDocument() { return SharedFolder() + "\\signed.whd"; }

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Keeps a signed document for the other tests: copied under another name first and then renamed,
// so that no test ever finds half a file.
void ShareSignedDocument(const std::string& path) {
  const std::string shared = SharedSignedDocument();
  if (FileExists(shared)) return;
  CreateDirectoryA(SharedFolder().c_str(), nullptr);
  const std::string partial = shared + ".partial";
  if (CopyFileA(path.c_str(), partial.c_str(), FALSE))
    MoveFileExA(partial.c_str(), shared.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A small grey bitmap file, for the inline picture.
Bytes GreyBitmapFile() {
  constexpr uint32_t kSide = 8, kStride = kSide * 3;
  Bytes b;
  marlin_testing::PutU16(b, 0x4D42);
  marlin_testing::PutU32(b, 14 + 40 + kStride * kSide);
  marlin_testing::PutU32(b, 0);
  marlin_testing::PutU32(b, 14 + 40);
  for (uint32_t v : {40u, kSide, kSide}) marlin_testing::PutU32(b, v);
  marlin_testing::PutU16(b, 1);
  marlin_testing::PutU16(b, 24);
  for (uint32_t v : {0u, kStride * kSide, 2835u, 2835u, 0u, 0u}) marlin_testing::PutU32(b, v);
  b.insert(b.end(), kStride * kSide, 0x80);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Reaching into a document

ComPtr<IDispatch> RangeOf(IDispatch* document, long start, long end) {
  return Object(marlin::Call(document, L"Range", {Variant(start), Variant(end)}));
}

ComPtr<IDispatch> Item(IDispatch* collection, long index) {
  return Object(marlin::Call(collection, L"Item", {Variant(index)}));
}

// The range of the first `text` in the main story of `document`.
ComPtr<IDispatch> RangeOfText(IDispatch* document, const std::wstring& text) {
  const std::wstring all =
      marlin::Get(Object(marlin::Get(document, L"Content")).Get(), L"Text").value.AsText();
  const size_t at = all.find(text);
  EXPECT_NE(at, std::wstring::npos) << std::string(text.begin(), text.end());
  if (at == std::wstring::npos) return ComPtr<IDispatch>();
  return RangeOf(document, static_cast<long>(at), static_cast<long>(at + text.size()));
}

void Replace(IDispatch* document, const wchar_t* text, const wchar_t* with) {
  EXPECT_TRUE(marlin::Put(RangeOfText(document, text).Get(), L"Text", Variant(with)).Ok());
}

void ChangeOneCharacter(IDispatch* document) { Replace(document, L"forty", L"Forty"); }

}  // namespace control_testing
