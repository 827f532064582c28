// Binding MarlinTk.dll's two exports at run time, by the DLL's name.
#include "ToolkitBinding.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using marlin::control::ToolkitBinding;

// Brings both sides of an address comparison to void*, so that exports of different function types
// can be compared with what GetProcAddress gives.
void* Address(FARPROC proc) { return reinterpret_cast<void*>(proc); }

TEST(ToolkitBinding, BindsBothExportsOnceAndFreesTheDll) {
  // The DLL must not be in the process yet, or the last check of this test could not tell that the
  // binding freed it.
  ASSERT_EQ(GetModuleHandleW(L"MarlinTk.dll"), nullptr);
  ToolkitBinding binding;
  ASSERT_EQ(binding.LoadToolkit(), 0);
  HMODULE dll = GetModuleHandleW(L"MarlinTk.dll");
  ASSERT_NE(dll, nullptr);
  EXPECT_TRUE(binding.Bound());
  EXPECT_EQ(reinterpret_cast<void*>(binding.Sign()), Address(GetProcAddress(dll, "Sign")));
  EXPECT_EQ(reinterpret_cast<void*>(binding.GetValidatedGLYFile()),
            Address(GetProcAddress(dll, "GetValidatedGLYFile")));

  // Bound already: nothing more is loaded.
  ASSERT_EQ(binding.LoadToolkit(), 0);
  // One unload has to undo two successful LoadToolkit calls, so the second call may not have taken
  // another reference to the module.
  binding.UnloadToolkit();
  EXPECT_FALSE(binding.Bound());
  EXPECT_EQ(binding.Sign(), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"MarlinTk.dll"), nullptr) << "one load, one free";
}

TEST(ToolkitBinding, AMissingDllOrExportFailsAndLeavesTheBindingEmpty) {
  // Something else may have loaded version.dll already, so the end of the test compares with this
  // handle instead of with null.
  const HMODULE before = GetModuleHandleW(L"version.dll");
  const struct {
    const wchar_t* dll;
    const char* what;
  } cases[] = {{L"MarlinTk-renamed.dll", "no such DLL"}, {L"version.dll", "a DLL without them"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolkitBinding binding(c.dll);
    EXPECT_EQ(binding.LoadToolkit(), -26);
    EXPECT_FALSE(binding.Bound());
    EXPECT_EQ(binding.Sign(), nullptr);
    EXPECT_EQ(binding.GetValidatedGLYFile(), nullptr);
  }
  EXPECT_EQ(GetModuleHandleW(L"version.dll"), before) << "a DLL without the exports is freed";
}

}  // namespace
