// The toolkit's classes used through MarlinTk.dll's exports, the way the signature wizard links
// them: objects made and destroyed across the DLL boundary, virtual calls through the interfaces.
#include "MarlinTk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

#if defined(MARLINTK_STATIC)
#error "this test must link MarlinTk.dll, not the static library"
#endif

TEST(MarlinTkDll, IsLoadedFromTheDll) {
  HMODULE module = GetModuleHandleA("MarlinTk.dll");
  ASSERT_NE(module, nullptr);
  // Class members are exported (mangled) and reachable by the import library the test linked.
  VekImage image;
  DWORD length = 0;
  EXPECT_EQ(image.GetObjLen(&length), MTK_E_MISSINGPART);
}

TEST(MarlinTkDll, ImageMadeAndDestroyedAcrossTheBoundary) {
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
  image.reset();
}

TEST(MarlinTkDll, TimeThroughItsInterface) {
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
