// The control's popup menu as its resources define it, and the signer's name and date the
// Signature Information dialog takes from the name block Verify fills.
#include "ByteBuilder.h"
#include "ScopedTimeZone.h"

#include <Resource.h>
#include <SignatureInfoDialog.h>
#include <marlin/ScopedHandle.h>
#include <marlin/ScopedMenu.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

using marlin::control::ReadSignerFacts;
using marlin::control::SignerFacts;
using marlin_testing::Bytes;

// The menu's entries, top to bottom; a separator has id 0 and no text.
TEST(ControlPopupMenu, HoldsTheFourCommandsWithTheirSeparators) {
  // The tests carry the control's resources in their own module.
  const marlin::ScopedMenu menu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(206)));
  ASSERT_TRUE(menu);
  HMENU popup = GetSubMenu(menu.Get(), 0);
  ASSERT_NE(popup, nullptr);
  const struct {
    UINT id;
    const char* text;
  } entries[] = {{32768, "Secure Print"},
                 {32772, "Signature Info..."},
                 {0, ""},
                 {32769, "Download Lumeda"},
                 {0, ""},
                 {32771, "&About Lumeda..."}};
  ASSERT_EQ(GetMenuItemCount(popup), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &item));
    char text[64] = {};
    GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ((item.fType & MFT_SEPARATOR) != 0, entries[i].id == 0);
    if (entries[i].id == 0) continue;
    EXPECT_EQ(item.wID, entries[i].id);
    EXPECT_STREQ(text, entries[i].text);
  }
}

// A name block as Verify writes it: the name, its zero, the time, a zero; then zero padding.
Bytes NameBlock(const std::string& name, uint32_t seconds, size_t padding = 0) {
  Bytes block(name.begin(), name.end());
  block.push_back(0);
  marlin_testing::PutU32(block, seconds);
  block.push_back(0);
  block.insert(block.end(), padding, 0);
  return block;
}

// The block without its last `count` bytes.
Bytes Cut(Bytes block, size_t count) {
  block.resize(block.size() - count);
  return block;
}

marlin::GlobalBlock BlockOf(const Bytes& bytes) {
  marlin::GlobalBlock block;
  if (!block.AllocateZeroed(bytes.size())) return block;
  marlin::GlobalLockGuard memory(block.Get());
  std::memcpy(memory.Bytes(), bytes.data(), bytes.size());
  return block;
}

// 13 April 2000, 02:30 UTC: still 12 April on the American west coast.
constexpr uint32_t kAprilThirteenthUtc = 955593000;

TEST(SignerFacts, AreReadFromAVerifiedBlockWithItsDateInLocalTime) {
  const struct {
    const char* name;
    Bytes block;
    bool verified;
    const char* tz;
    const char* signer;
    const char* date;
  } cases[] = {
      {"as Verify writes it", NameBlock("Jane Doe", kAprilThirteenthUtc), true, "UTC0", "Jane Doe",
       "April 13, 2000"},
      {"the same time west of UTC", NameBlock("Jane Doe", kAprilThirteenthUtc), true, "PST8PDT",
       "Jane Doe", "April 12, 2000"},
      {"in a larger zero-filled block", NameBlock("Ana", kAprilThirteenthUtc, 100), true, "UTC0",
       "Ana", "April 13, 2000"},
      {"the time ending the block", Cut(NameBlock("Ana", kAprilThirteenthUtc), 1), true, "UTC0",
       "Ana", "April 13, 2000"},
      {"a time without a local date", NameBlock("Ana", 0xFFFFFFF0u), true, "UTC0", "Ana",
       "Unknown"},
      {"not verified", NameBlock("Jane Doe", kAprilThirteenthUtc), false, "UTC0", "Unknown",
       "Unknown"},
      {"the time cut short", Cut(NameBlock("Ana", kAprilThirteenthUtc), 2), true, "UTC0", "Unknown",
       "Unknown"},
      {"a name without its zero", Bytes(40, 'A'), true, "UTC0", "Unknown", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const marlin_testing::ScopedTimeZone zone(c.tz);
    const marlin::GlobalBlock block = BlockOf(c.block);
    ASSERT_TRUE(block);
    const SignerFacts facts = ReadSignerFacts(block.Get(), c.verified);
    EXPECT_EQ(facts.name, c.signer);
    EXPECT_EQ(facts.date, c.date);
  }
  const SignerFacts none = ReadSignerFacts(nullptr, true);
  EXPECT_EQ(none.name, "Unknown");
  EXPECT_EQ(none.date, "Unknown");
}

}  // namespace
