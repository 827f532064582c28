// What the walks of SigWizard.exe share: the program started as a user starts it, its pages
// reached with real mouse and keyboard input, message boxes answered, and the small files a walk
// feeds the wizard.
#pragma once

#include "GuiDriver.h"
#include "Resource.h"
#include "ScopedUserKey.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "WizardDriver.h"

#include <MarlinTk.h>
#include <VekComponents.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace wizard_walk {

using marlin_testing::ChildProcess;
using marlin_testing::WizardSheet;

inline constexpr char kWizardTitle[] = "Lumeda Signature Wizard";
inline constexpr char kWarning[] = "Lumeda Signature Wizard Warning";
inline constexpr char kInfo[] = "Lumeda Signature Wizard Info";
inline constexpr char kOfficeUser[] = "Software\\Microsoft\\MS Setup (ACME)\\User Info";

using Stroke = std::vector<POINT>;

// A signature stroke in the signature window's client coordinates.
inline Stroke Zigzag(int left, int top) {
  Stroke stroke;
  for (int i = 0; i < 8; ++i) stroke.push_back({left + i * 15, top + (i % 2) * 25 + i});
  return stroke;
}

// What the signature window records for these strokes: each stroke starts with a move to its first
// point and a pen-down dot there, and the whole signature is moved so that its smallest point is
// at (0, 0).
inline std::vector<VekPenPoint> Recorded(const std::vector<Stroke>& strokes) {
  std::vector<VekPenPoint> points;
  LONG minX = LONG_MAX, minY = LONG_MAX;
  for (const Stroke& s : strokes) {
    for (const POINT& p : s) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
    }
  }
  for (const Stroke& s : strokes) {
    points.push_back({s[0].x - minX, s[0].y - minY, 0});
    for (const POINT& p : s) points.push_back({p.x - minX, p.y - minY, 0x8000});
  }
  return points;
}

inline std::string Text(const std::vector<VekPenPoint>& points) {
  std::string text;
  for (const VekPenPoint& p : points)
    text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + (p.down ? ",down) " : ") ");
  return text;
}

// Compares as text, so that a failure shows both point lists.
#define EXPECT_SAME_POINTS(actual, expected) EXPECT_EQ(Text(actual), Text(expected))

inline ULONGLONG Seconds(const SYSTEMTIME& time) {
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32 | file.dwLowDateTime) / 10000000;
}

inline ULONGLONG NowSeconds() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return Seconds(now);
}

inline bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Answers the message box the wizard shows next: returns its text and presses `button`, or with
// kEnter the Enter key, which takes the box's default button.
inline constexpr int kEnter = 0;
inline std::string Answer(const ChildProcess& wizard, const char* caption, int button = IDOK) {
  HWND box = wizard.WaitForWindow(caption);
  if (!box) return "<no message box>";
  const std::string text = marlin_testing::MessageBoxText(box);
  if (button == kEnter) {
    SetForegroundWindow(box);
    marlin_testing::PressKey(VK_RETURN);
  } else {
    marlin_testing::Click(GetDlgItem(box, button));
  }
  marlin_testing::WaitUntilGone(box);
  return text;
}

// Waits until `control` has the keyboard focus of the thread that owns it.
inline bool FocusComesTo(HWND control) {
  const DWORD thread = GetWindowThreadProcessId(control, nullptr);
  const DWORD start = GetTickCount();
  do {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == control) return true;
    Sleep(20);
  } while (GetTickCount() - start < 2000);
  return false;
}

// The first pixel in the strips along the right and bottom edges of `page` (right of its picture)
// that the screen does not show in the window colour, white, as "x,y: colour"; empty when there
// is none. Pages paint after they show, so a page has a moment to get there.
inline std::string OffWhiteEdgePixel(HWND page) {
  RECT r;
  GetWindowRect(page, &r);
  const COLORREF white = GetSysColor(COLOR_WINDOW);
  const DWORD start = GetTickCount();
  for (;;) {
    std::string found;
    auto check = [&](LONG x, LONG y) {
      const COLORREF colour = marlin_testing::ScreenPixel(x, y);
      if (found.empty() && colour != white)
        found = std::to_string(x - r.left) + "," + std::to_string(y - r.top) + ": " +
                std::to_string(GetRValue(colour)) + " " + std::to_string(GetGValue(colour)) + " " +
                std::to_string(GetBValue(colour));
    };
    for (LONG inset : {1, 6, 11}) {
      for (LONG y = r.top; y < r.bottom; y += 4) check(r.right - inset, y);
      for (LONG x = r.left + 170; x < r.right; x += 4) check(x, r.bottom - inset);
    }
    if (found.empty() || GetTickCount() - start > 2000) return found;
    Sleep(100);
  }
}

class WizardWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.Set("InstallPath", install_.Path()));
    ASSERT_TRUE(office_.Set("DefName", "Jane Doe"));
  }

  std::string SignatureFile(const std::string& name) const {
    return install_.Path() + "\\Gly\\" + name;
  }

  // The first window of a program just started: its start may take a while on a busy machine.
  WizardSheet Sheet(const ChildProcess& wizard) const {
    HWND sheet = wizard.WaitForWindow(kWizardTitle, "#32770", 30000);
    EXPECT_NE(sheet, nullptr) << "the wizard's sheet did not appear; the wizard is "
                              << wizard.Describe();
    return WizardSheet(sheet);
  }

  // Welcome page, Next, on the device page the entry the keys pick, Next: the page with the
  // control `pageControl`.
  HWND ToDevicePage(const WizardSheet& sheet, std::initializer_list<WORD> keys,
                    int pageControl) const {
    if (!sheet.WaitForPage(IDC_TITLE)) return nullptr;
    sheet.Press(WizardSheet::kNext);
    HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
    if (!devices) return nullptr;
    marlin_testing::Click(GetDlgItem(devices, IDC_DEVICE_LIST));
    for (const WORD key : keys) marlin_testing::PressKey(key);
    sheet.Press(WizardSheet::kNext);
    return sheet.WaitForPage(pageControl);
  }

  // The mouse on the device page: the signature input page. "Mouse" ends the list of devices
  // this machine offers.
  HWND ToInputPage(const WizardSheet& sheet) const {
    return ToDevicePage(sheet, {VK_END}, IDC_CAPTURE_FRAME);
  }

  // From the input page with a signature and a name to the saving page.
  HWND ToSavingPage(const WizardSheet& sheet, const std::string& name) const {
    sheet.TypeInto(IDC_USER_NAME, name);
    sheet.Press(WizardSheet::kNext);
    return sheet.WaitForPage(IDC_FILE_NAME);
  }

  void FillSavingPage(const WizardSheet& sheet, const std::string& file,
                      const std::string& password, const std::string& confirmation) const {
    sheet.TypeInto(IDC_FILE_NAME, file);
    sheet.TypeInto(IDC_PASSWORD, password);
    sheet.TypeInto(IDC_CONFIRMATION, confirmation);
  }

  // Walks a fresh wizard through a short signature saved as "jane" up to the success page; null
  // when a page does not come.
  HWND ToSuccessPage(const WizardSheet& sheet) const {
    if (!ToInputPage(sheet)) return nullptr;
    sheet.DrawStroke(Zigzag(10, 10));
    if (!ToSavingPage(sheet, "Jane Doe")) return nullptr;
    FillSavingPage(sheet, "jane", "pw", "pw");
    sheet.Press(WizardSheet::kNext);
    return sheet.WaitForPage(IDC_VISIT_US, 30000);
  }

  // Waits for the success page that follows a save, and closes the wizard with its OK.
  void Finish(ChildProcess& wizard, const WizardSheet& sheet) const {
    ASSERT_NE(sheet.WaitForPage(IDC_VISIT_US, 30000), nullptr);
    sheet.Press(WizardSheet::kFinish);
    EXPECT_EQ(wizard.WaitForExit(), 0);
  }

  // What the wizard has saved: the files in the installation folder and its "Gly" folder, and
  // the values it remembers in the settings key. Empty when it saved nothing.
  std::string Saved() const {
    std::string saved;
    for (const std::string& name : install_.Files())
      if (name != "Gly") saved += name + " ";
    for (const std::string& name : marlin_testing::FilesIn(install_.File("Gly")))
      saved += "Gly\\" + name + " ";
    for (const char* value : {"DefaultGLYFile", "GLYPath"})
      if (settings_.Get(value) != "<missing>") saved += std::string(value) + " ";
    return saved;
  }

  marlin_testing::ScopedTempDir install_;
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
  marlin_testing::ScopedUserKey office_{kOfficeUser};
};

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

// A 24-bit BMP file of `width` x `height` white pixels with a black band across; the info header
// may claim another size than the pixels stored.
inline Bytes SignatureBmp(int32_t width, int32_t height, int32_t claimedWidth,
                          int32_t claimedHeight) {
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  Bytes b;
  PutU16(b, 0x4D42);
  PutU32(b, 14 + 40 + stride * static_cast<uint32_t>(height));
  PutU32(b, 0);
  PutU32(b, 14 + 40);
  PutU32(b, 40);
  PutU32(b, static_cast<uint32_t>(claimedWidth));
  PutU32(b, static_cast<uint32_t>(claimedHeight));
  PutU16(b, 1);
  PutU16(b, 24);
  for (uint32_t v : {0u, stride * static_cast<uint32_t>(height), 2835u, 2835u, 0u, 0u})
    PutU32(b, v);
  for (int32_t y = 0; y < height; ++y) {
    Bytes row(stride, 0xFF);
    for (int32_t x = 0; x < width; ++x) {
      // A stroke falling from left to right, 6 pixels thick.
      if (std::abs(y - (height - 1) * (width - x) / width) < 3)
        std::fill(row.begin() + x * 3, row.begin() + x * 3 + 3, 0);
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A handheld's pen-point file: version, an ignored word, three empty blocks, the point count and
// per point x (bit 15: pen down) and y, y pointing up.
inline Bytes PointFile(const std::vector<VekPenPoint>& points) {
  Bytes b;
  for (uint32_t v : {1u, 0u, 0u, 0u, 0u}) PutU16(b, v);
  PutU16(b, static_cast<uint32_t>(points.size()));
  for (const VekPenPoint& p : points) {
    PutU16(b, static_cast<uint32_t>(p.x) | (p.down ? 0x8000u : 0u));
    PutU16(b, static_cast<uint32_t>(p.y));
  }
  return b;
}

// Whether `condition` comes true within two seconds: the wizard handles input in its own time.
template <typename Condition>
inline bool Eventually(Condition condition) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > 2000) return false;
    Sleep(20);
  }
  return true;
}

// Black pixels the page shows inside its signature frame.
inline int DarkPixelsIn(HWND page) {
  RECT frame;
  GetWindowRect(GetDlgItem(page, IDC_CAPTURE_FRAME), &frame);
  int dark = 0;
  for (LONG y = frame.top + 2; y < frame.bottom - 2; y += 2)
    for (LONG x = frame.left + 2; x < frame.right - 2; x += 2)
      if (GetRValue(marlin_testing::ScreenPixel(x, y)) < 64) ++dark;
  return dark;
}

class SignatureFromFile : public WizardWalk {
 protected:
  // A page that shows a signature from a file: nothing to clear, and the label says so.
  static void ExpectShownNotDrawn(HWND input) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(input, IDC_CLEAR)));
    EXPECT_EQ(marlin_testing::ItemText(input, IDC_SIGNATURE_LABEL), "Your signature:");
    EXPECT_GT(DarkPixelsIn(input), 5) << "the signature shows in the page";
  }

  // The scanned image page: "Fax", "Scanned Image", "Mouse" on a machine without handheld
  // software.
  HWND ToScannerPage(const WizardSheet& sheet) const {
    return ToDevicePage(sheet, {VK_HOME, VK_DOWN}, IDC_SCANNER_FILE);
  }

  // Saves what the input page shows as "name" with `password` and ends the wizard.
  void SaveAs(ChildProcess& wizard, const WizardSheet& sheet, const std::string& file,
              const std::string& password) const {
    sheet.Press(WizardSheet::kNext);
    ASSERT_NE(sheet.WaitForPage(IDC_FILE_NAME), nullptr);
    FillSavingPage(sheet, file, password, password);
    sheet.Press(WizardSheet::kNext);
    Finish(wizard, sheet);
  }
};

}  // namespace wizard_walk
