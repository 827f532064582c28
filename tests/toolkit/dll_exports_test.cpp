// The toolkit's classes used through MarlinTk.dll's exports, the way the signature wizard links
// them: objects made and destroyed across the DLL boundary, virtual calls through the interfaces.
#include "MarlinTk.h"
#include "TempDir.h"
#include "TestImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

#if defined(MARLINTK_STATIC)
#error "this test must link MarlinTk.dll, not the static library"
#endif

TEST(MarlinTkDll, IsLoadedFromTheDll) {
  // GetModuleHandleA finds a module that is already in the process and loads nothing itself, so a
  // non-null handle shows that the test's own imports brought the DLL in.
  HMODULE module = GetModuleHandleA("MarlinTk.dll");
  ASSERT_NE(module, nullptr);
  // Class members are exported (mangled) and reachable by the import library the test linked.
  VekImage image;
  // A new image holds no parts yet, so asking for its length reports a missing part.
  DWORD length = 0;
  EXPECT_EQ(image.GetObjLen(&length), MTK_E_MISSINGPART);
}

TEST(MarlinTkDll, ImageMadeAndDestroyedAcrossTheBoundary) {
  // The blob is a 32-byte header and 3 data bytes. Bytes 28 to 31 hold the data length, low byte
  // first, so they must say 3 to agree with the vector's size.
  std::vector<BYTE> blob(32 + 3, 0x21);
  blob[28] = 3;
  blob[29] = blob[30] = blob[31] = 0;
  auto image = std::make_unique<VekImage>();
  IVekSerialObject* object = image.get();
  ASSERT_EQ(object->SetObject(blob.data()), MTK_OK);
  DWORD length = 0;
  ASSERT_EQ(object->GetObjLen(&length), MTK_OK);
  std::vector<BYTE> out(length);
  ASSERT_EQ(object->GetObjectA(out.data(), &length), MTK_OK);
  EXPECT_EQ(out, blob);
  // The destructor runs here, after the last use of object, which dangles from this line on.
  image.reset();
}

TEST(MarlinTkDll, TimeThroughItsInterface) {
  // 1970 has 365 days, so 366 days after the epoch is 2 January 1971.
  VekTime t(86400L * 366);
  const IVekTime& time = t;
  SYSTEMTIME st = {};
  ASSERT_EQ(time.GetAsSystemTime(&st, 1), 1);
  EXPECT_EQ(st.wYear, 1971);
  EXPECT_EQ(st.wMonth, 1);
  EXPECT_EQ(st.wDay, 2);
  EXPECT_EQ(time.GetTime(), 86400L * 366);
}

}  // namespace

namespace {

using SignFunction = HGLOBAL(MARLINTK_CALL*)(HGLOBAL, const char*, const char*, const char*,
                                             HGLOBAL, LONG, LONG*);
using VerifyFunction = HGLOBAL(MARLINTK_CALL*)(HGLOBAL, HGLOBAL, HGLOBAL, HGLOBAL, const char*,
                                               HGLOBAL, LONG, LONG*);
using InitFunction = VekResult(MARLINTK_CALL*)();

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  // The step through void (*)() keeps compilers from warning about mismatched function types. A
  // missing export stays null through both casts, but nothing checks that Fn matches the real
  // signature.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HGLOBAL NewBlock(SIZE_T size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size); }

// The control finds Sign and Verify by name at run time.
TEST(MarlinTkDll, SignAndVerifyFoundByName) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    // The inner scope destroys the file, directory and image class before CoUninitialize runs.
    marlin_testing::ScopedTestImageClass imageClass;
    marlin_testing::ScopedTempDir dir;
    const std::string path = dir.File("jane.gly");
    {
      VekGLYFile file;
      file.SetUserName("Jane Doe");
      IVekPersistMem* image = marlin_testing::NewTestImage(marlin_testing::MakeImageBlob(1, 64));
      file.SetImage(image);
      image->Release();
      SYSTEMTIME now;
      GetSystemTime(&now);
      ASSERT_EQ(file.m_pDigId->CreateSelfSigned("Jane Doe", now, now), MTK_OK);
      ASSERT_EQ(file.Save(path.c_str(), "secret", ""), MTK_OK);
    }

    // The DLL is already loaded through the imports; this adds a reference that FreeLibrary gives
    // back below.
    HMODULE module = LoadLibraryA("MarlinTk.dll");
    ASSERT_NE(module, nullptr);
    auto init = Export<InitFunction>(module, "InitMarlinTk");
    auto uninit = Export<void(MARLINTK_CALL*)()>(module, "UninitMarlinTk");
    auto sign = Export<SignFunction>(module, "Sign");
    auto verify = Export<VerifyFunction>(module, "Verify");
    ASSERT_TRUE(init && uninit && sign && verify);
    EXPECT_EQ(init(), MTK_OK);

    const char content[] = "signed through the exports";
    // sizeof counts the terminator, so 27 bytes are signed, and Verify must be given the same
    // count.
    HGLOBAL document = NewBlock(sizeof content);
    std::memcpy(GlobalLock(document), content, sizeof content);
    GlobalUnlock(document);
    LONG result = 1;
    HGLOBAL token =
        sign(NewBlock(1), "suffix", path.c_str(), "secret", document, sizeof content, &result);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(result, MTK_OK);

    HGLOBAL image = NewBlock(1), name = NewBlock(1), certificate = NewBlock(1);
    HGLOBAL returned =
        verify(image, name, certificate, token, "suffix", document, sizeof content, &result);
    EXPECT_EQ(result, MTK_OK);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(GlobalSize(returned), 32u + 64);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(name)), "Jane Doe");
    GlobalUnlock(name);
    // The returned handle stands for the image block from here on, so image is left out of the
    // list; freeing both could free one block twice.
    for (HGLOBAL h : {returned, name, certificate, token, document}) GlobalFree(h);
    FreeLibrary(module);
  }
  CoUninitialize();
}

}  // namespace
