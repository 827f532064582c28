// Shows one of the system's windows as a user would see it and saves it as a BMP file:
//   marlin_screenshots <scene> <file.bmp>
// build.sh screenshots turns the files into the PNG pictures under docs/.
#include "GuiDriver.h"
#include "MarlinTk.h"
#include "Resource.h"
#include "ScopedUserKey.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "WizardDriver.h"

#include <VekComponents.h>
#include <marlin/Automation.h>
#include <marlin/ScopedModule.h>
#include <marlin/SettingsKey.h>

#include <objbase.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace marlin_testing;

// The password edit of the signature file dialog.
constexpr int kChooserPasswordEdit = 1003;

// The signature file dialog with a remembered password: every control shows something.
bool SignatureFileDialog(const std::string& out) {
  char path[520] = "C:\\Users\\Jane\\Documents\\Lumeda\\jane.gly";
  char password[250] = "remembered";
  int remember = 1;
  // ModalCall runs the dialog on a thread of its own, so this thread stays free to find and
  // photograph it. The lambda refers to the local buffers, which therefore have to outlive the
  // call.
  ModalCall call([&] { return GetValidatedGLYFile(nullptr, path, 250, password, 250, &remember); });
  HWND dialog = WaitForWindow("Lumeda Signature File Selection");
  if (!dialog) return false;
  const bool saved = SaveWindowBitmap(dialog, out);
  // The cancel is posted, so this thread does not wait inside the dialog's handling of it; Result
  // then waits for the modal call to come back before the buffers leave scope.
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  call.Result();
  return saved;
}

void Pump(DWORD ms) { PumpMessages(ms); }

void Mouse(DWORD flags, POINT p) {
  // The host window belongs to this thread and handles input only while messages are pumped.
  // Pumping after every event also keeps Windows from merging successive moves into one, which
  // would flatten the curves.
  SendMouseAt(flags, p);
  PumpMessages(4);
}

// A signature written with the mouse into a mouse window on a host window.
bool MouseWindowSignature(const std::string& out) {
  // The capture window's COM objects live in this thread's apartment, so they are released below
  // before CoUninitialize.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MarlinScreenHost";
  // A class background given as a system colour has to be the colour index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "MarlinScreenHost", "Sign with the mouse",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 480, 260, nullptr,
                              nullptr, wc.hInstance, nullptr);
  SetForegroundWindow(host);
  Pump(200);
  IVekCaptureWindow* window = nullptr;
  IUnknown* settings = nullptr;
  // The results are not examined here: a failed creation leaves its pointer null, and the test
  // before Create covers both pointers.
  CoCreateInstance(CLSID_VekMouseWindow, nullptr, CLSCTX_INPROC_SERVER, IID_IVekCaptureWindow,
                   reinterpret_cast<void**>(&window));
  CoCreateInstance(CLSID_VekDefaultWinSettings, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                   reinterpret_cast<void**>(&settings));
  bool saved = false;
  HWND child = nullptr;
  const RECT rect = {20, 20, 440, 200};
  if (window && settings && SUCCEEDED(window->Create(host, &rect, settings, &child))) {
    Pump(200);
    // Two strokes: a looping first name and an underline.
    for (int stroke = 0; stroke < 2; ++stroke) {
      // Both ends are included, so t runs from exactly 0 to exactly 1 in 121 points, and the tests
      // for 0 and 120 below catch the first and the last.
      for (int i = 0; i <= 120; ++i) {
        const double t = i / 120.0;
        POINT p;
        if (stroke == 0) {
          // The terms in t * 25 make about four loops, the one in t * 9 a slower rise and fall
          // that shrinks to 60 percent at the end. Halfway, at i = 60, the point is (203, 137) in
          // the child's client area.
          p.x = static_cast<LONG>(40 + 330 * t + 25 * std::sin(t * 25));
          p.y =
              static_cast<LONG>(90 - 45 * std::sin(t * 9) * (1 - t * 0.4) + 12 * std::cos(t * 25));
        } else {
          p.x = static_cast<LONG>(60 + 300 * t);
          p.y = static_cast<LONG>(140 + 8 * std::sin(t * 6));
        }
        // The points are laid out in the child's client area, while mouse input works in screen
        // coordinates; converting each one keeps the strokes right wherever the host stands.
        ClientToScreen(child, &p);
        Mouse(i == 0 ? MOUSEEVENTF_MOVE : MOUSEEVENTF_MOVE, p);
        // The button goes down only after the pointer has reached the first point and comes up at
        // the last, so the jump from the name to the underline leaves no ink.
        if (i == 0) Mouse(MOUSEEVENTF_LEFTDOWN, p);
        if (i == 120) Mouse(MOUSEEVENTF_LEFTUP, p);
      }
    }
    Pump(300);
    saved = SaveWindowBitmap(host, out);
    // The capture window is destroyed while its host still exists, and the interfaces are released
    // before COM is shut down.
    window->Destroy();
  }
  if (window) window->Release();
  if (settings) settings->Release();
  DestroyWindow(host);
  CoUninitialize();
  return saved;
}

// The signature wizard as a first-time user meets it, walked up to `stop`: 0 the welcome page,
// 1 the input page with a signature drawn, 2 the saving page filled in.
bool WizardPage(int stop, const std::string& out) {
  ScopedTempDir install;
  ScopedUserKey settings(marlin::kSettingsKeyPath);
  ScopedUserKey office("Software\\Microsoft\\MS Setup (ACME)\\User Info");
  // Both values have to be in place before the wizard process starts and reads its settings.
  // Locals are destroyed in reverse order, so the ChildProcess goes before the scoped keys and the
  // folder.
  settings.Set("InstallPath", install.Path());
  office.Set("DefName", "Jane Doe");
  ChildProcess wizard("SigWizard.exe", "");
  HWND window = wizard.WaitForWindow("Lumeda Signature Wizard");
  if (!window) return false;
  const WizardSheet sheet(window);
  // From here on `ready` carries the outcome: once a page fails to appear, the later steps are
  // skipped and no picture is saved.
  bool ready = sheet.WaitForPage(IDC_TITLE) != nullptr;
  if (ready && stop >= 1) {
    sheet.Press(WizardSheet::kNext);
    HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
    ready = devices != nullptr;
    if (ready) {
      // The click gives the list the keyboard focus, and End then moves to the last entry,
      // whatever was selected before. Without the tablet plug-in that entry is the mouse.
      Click(GetDlgItem(devices, IDC_DEVICE_LIST));
      PressKey(VK_END);
      sheet.Press(WizardSheet::kNext);
      ready = sheet.WaitForPage(IDC_CAPTURE_FRAME) != nullptr;
    }
    if (ready) {
      // A looping first name and an underline.
      std::vector<POINT> name, line;
      // Gives 61 points relative to the capture area; at i = 30, for example, t is 0.5 and the
      // point is (153, 107).
      for (int i = 0; i <= 60; ++i) {
        const double t = i / 60.0;
        name.push_back(
            {static_cast<LONG>(30 + 250 * t + 18 * std::sin(t * 25)),
             static_cast<LONG>(70 - 35 * std::sin(t * 9) * (1 - t * 0.4) + 10 * std::cos(t * 25))});
      }
      // Runs from x = 50 to x = 270 in steps of 22, with y cycling through 115, 116 and 117 so the
      // line is slightly uneven.
      for (int i = 0; i <= 10; ++i) line.push_back({50 + i * 22, 115 + (i % 3)});
      sheet.DrawStroke(name);
      sheet.DrawStroke(line);
    }
  }
  // The saving page is reached only through the input page, so stopping at 2 includes everything
  // done for 1. Next is not pressed again, which leaves the filled page on screen for the picture.
  if (ready && stop >= 2) {
    sheet.Press(WizardSheet::kNext);
    ready = sheet.WaitForPage(IDC_FILE_NAME) != nullptr;
    if (ready) {
      sheet.TypeInto(IDC_PASSWORD, "password");
      sheet.TypeInto(IDC_CONFIRMATION, "password");
    }
  }
  // The wizard paints in its own process; the wait gives it time to show the last input before the
  // window is saved.
  PumpMessages(300);
  return ready && SaveWindowBitmap(window, out);
}

// A scanned signature as a 24-bit BMP file: the looping name of the input page's scene, inked
// three pixels wide on white, as a scanner delivers it.
std::vector<uint8_t> ScannedSignature() {
  constexpr int kWidth = 320, kHeight = 120;
  // BMP rows are padded to a multiple of four bytes. A width of 320 needs 960 bytes and no
  // padding; 321 would need 963 and be rounded up to 964.
  constexpr uint32_t kStride = (kWidth * 3 + 3) & ~3u;
  std::vector<uint8_t> pixels(kStride * kHeight, 0xFF);
  // Paints a block of three by three pixels round the point, leaving out the pixels outside the
  // image, so a stroke may touch the edge without writing past the buffer.
  auto ink = [&](double x, double y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
        // Rows run bottom-up in a BMP file.
        uint8_t* at = &pixels[(kHeight - 1 - py) * kStride + px * 3];
        // A 24-bit BMP stores a pixel as blue, green, red, so this is a dark blue ink.
        at[0] = 0x60, at[1] = 0x20, at[2] = 0x10;
      }
  };
  // With 2001 points, neighbours lie less than half a pixel apart in each direction, so the blocks
  // overlap and the line has no gaps.
  for (int i = 0; i <= 2000; ++i) {
    const double t = i / 2000.0;
    ink(30 + 250 * t + 18 * std::sin(t * 25),
        70 - 35 * std::sin(t * 9) * (1 - t * 0.4) + 10 * std::cos(t * 25));
  }
  // The fraction makes the underline step down by up to two pixels and start again every seven
  // columns: x = 50 gives y = 108, x = 55 gives y = 110.
  for (int x = 50; x < 270; ++x) ink(x, 108 + (x % 7) / 3.0);
  std::vector<uint8_t> file;
  // Writes the lowest byte first, as BMP headers require: 0x4D42 in two bytes becomes 0x42, 0x4D,
  // the letters "BM".
  auto put = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(0x4D42, 2);
  // The size of the whole file: a 14-byte file header, a 40-byte info header and 115200 bytes of
  // pixels make 115254. The pixel offset written below is the two headers alone, 54.
  put(14 + 40 + static_cast<uint32_t>(pixels.size()), 4);
  put(0, 4);
  put(14 + 40, 4);
  // The height is written as a positive number, which declares the bottom-up row order that `ink`
  // uses; the two have to change together.
  for (uint32_t v : {40u, static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)}) put(v, 4);
  put(1, 2);
  put(24, 2);
  for (uint32_t v : {0u, static_cast<uint32_t>(pixels.size()), 2835u, 2835u, 0u, 0u}) put(v, 4);
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// The wizard's device page with every device shown, or the input page showing a scanned bitmap
// picked on the scanned image page.
bool WizardDevices(bool toScannedBitmap, const std::string& out) {
  ScopedTempDir install;
  ScopedUserKey settings(marlin::kSettingsKeyPath);
  ScopedUserKey office("Software\\Microsoft\\MS Setup (ACME)\\User Info");
  settings.Set("InstallPath", install.Path());
  office.Set("DefName", "Jane Doe");
  const std::string bitmap = install.File("scanned signature.bmp");
  // The bitmap lies in the temporary folder and is written before the wizard starts, so a failed
  // write ends the scene without launching anything.
  if (!WriteFileBytes(bitmap, ScannedSignature())) return false;
  ChildProcess wizard("SigWizard.exe", "");
  HWND window = wizard.WaitForWindow("Lumeda Signature Wizard");
  if (!window) return false;
  const WizardSheet sheet(window);
  if (!sheet.WaitForPage(IDC_TITLE)) return false;
  sheet.Press(WizardSheet::kNext);
  HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
  if (!devices) return false;
  if (!toScannedBitmap) {
    Click(GetDlgItem(devices, IDC_SHOW_ALL));
  } else {
    // "Fax", "Scanned Image", "Mouse".
    Click(GetDlgItem(devices, IDC_DEVICE_LIST));
    // Home followed by one Down reaches the second entry whatever was selected at first. The
    // choice depends on the order of the list, so a device added ahead of it would change the
    // scene.
    PressKey(VK_HOME);
    PressKey(VK_DOWN);
    sheet.Press(WizardSheet::kNext);
    if (!sheet.WaitForPage(IDC_SCANNER_FILE)) return false;
    sheet.TypeInto(IDC_SCANNER_FILE, bitmap);
    sheet.Press(WizardSheet::kNext);
    if (!sheet.WaitForPage(IDC_CAPTURE_FRAME)) return false;
  }
  PumpMessages(300);
  return SaveWindowBitmap(window, out);
}

// The scene table in main holds plain functions that take only the output path, so wrappers like
// these fix the extra argument.
bool WizardDevicesAll(const std::string& out) { return WizardDevices(false, out); }
bool WizardInputBitmap(const std::string& out) { return WizardDevices(true, out); }

// A pen signature as the stand-in tablet driver replays it: the looping name and a line under
// it, on a tablet of 20000 x 15000 lines at 2540 lines per inch, y pointing up.
std::string TabletScript() {
  std::string script = "device 20000 15000 inches 2540\n";
  // Appends one line of the form "x y buttons"; the coordinates are cut to whole numbers.
  auto point = [&script](double x, double y, int buttons) {
    script += std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
              " " + std::to_string(buttons) + "\n";
  };
  // Kept outside the loop so that the line after it can lift the pen exactly where the name ended.
  double x = 0, y = 0;
  for (int i = 0; i <= 400; ++i) {
    const double t = i / 400.0;
    // The signs of the sine and cosine terms in y are the reverse of those for the bitmap, because
    // y points up here. At i = 200 the point is (9427, 6268); the whole curve stays within 18100
    // across and 12300 up, inside the tablet's area.
    x = 2000 + 15000 * t + 1100 * std::sin(t * 25);
    y = 9000 + 2600 * std::sin(t * 9) * (1 - t * 0.4) - 700 * std::cos(t * 25);
    point(x, y, 1);
  }
  // Buttons 0 lifts the pen. Without this line the name would be joined to the line beneath it.
  point(x, y, 0);
  for (int i = 0; i <= 40; ++i) point(3500 + 330 * i, 4200 - (i % 7) * 20, 1);
  point(3500 + 330 * 40, 4200, 0);
  return script;
}

// The input page with a signature written on a graphics tablet: the tablet plug-in registered and
// the stand-in driver replaying a pen. Runs from the folder of the stand-in driver, with copies of
// the wizard and the toolkit beside it (build.sh puts them there).
bool WizardInputTablet(const std::string& out) {
  const marlin::ScopedModule plugin(LoadLibraryA(MARLIN_WINTAB_PLUGIN));
  using Entry = HRESULT(STDAPICALLTYPE*)();
  const auto registerServer = plugin.Export<Entry>("DllRegisterServer");
  const auto unregisterServer = plugin.Export<Entry>("DllUnregisterServer");
  // Registration is attempted only once both exports are found, so the plug-in is not registered
  // when there would be no way to unregister it. Once it has succeeded, the function has no early
  // return, and failures travel in `shown` to the unregistration at the end.
  if (!registerServer || !unregisterServer || FAILED(registerServer())) {
    std::fprintf(stderr, "the tablet plug-in %s cannot be registered\n", MARLIN_WINTAB_PLUGIN);
    return false;
  }

  ScopedTempDir install;
  ScopedUserKey settings(marlin::kSettingsKeyPath);
  ScopedUserKey office("Software\\Microsoft\\MS Setup (ACME)\\User Info");
  settings.Set("InstallPath", install.Path());
  office.Set("DefName", "Jane Doe");
  const std::string script = install.File("tablet.txt");
  const std::string text = TabletScript();
  // The script reaches the driver through an environment variable that the wizard's process
  // inherits, so it has to be set before that process is created.
  bool shown = WriteFileBytes(script, {text.begin(), text.end()}) &&
               SetEnvironmentVariableA("MARLIN_WINTAB_SCRIPT", script.c_str());
  if (shown) {
    // The wizard lives in this inner block, so its ChildProcess is destroyed before the plug-in is
    // unregistered.
    ChildProcess wizard("SigWizard.exe", "");
    HWND window = wizard.WaitForWindow("Lumeda Signature Wizard", "#32770", 30000);
    const WizardSheet sheet(window);
    // The window is tested first, so the sheet is not asked for a page when no wizard window was
    // found.
    shown = window && sheet.WaitForPage(IDC_TITLE);
    if (shown) {
      sheet.Press(WizardSheet::kNext);
      HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
      shown = devices != nullptr;
      if (shown) {
        // The tablet ends the list: "Fax", "Scanned Image", "Mouse", "Wintab Tablet".
        Click(GetDlgItem(devices, IDC_DEVICE_LIST));
        PressKey(VK_END);
        sheet.Press(WizardSheet::kNext);
        shown = sheet.WaitForPage(IDC_CAPTURE_FRAME) != nullptr;
      }
      if (shown) {
        sheet.TypeInto(IDC_USER_NAME, "Jane Doe");
        // Longer than the wait in the other wizard scenes, because the driver needs time to replay
        // its 444 pen points before the picture is taken.
        PumpMessages(1500);
        shown = SaveWindowBitmap(window, out);
      }
    }
  }
  unregisterServer();
  if (!shown) std::fprintf(stderr, "the wizard did not reach the tablet's input page\n");
  return shown;
}

// COM for one scene.
struct ComApartment {
  // Declare this ahead of a scene's ComPtrs: destruction runs in reverse order, so the interfaces
  // are released before COM is shut down, on early returns too.
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

// A Word host started through COM, as the system's deliverables start Word.
marlin::ComPtr<IDispatch> StartWordHost() {
  CLSID clsid = {};
  CLSIDFromProgID(L"Word.Application", &clsid);
  marlin::ComPtr<IDispatch> word;
  // Asks for a server in a process of its own. If the class cannot be created the pointer stays
  // null, which the callers test.
  CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, word.ReceiveVoid());
  return word;
}

// Makes the host's window visible and finds it; null when it does not come.
HWND ShowWordHost(IDispatch* word) {
  marlin::Put(word, L"Visible", marlin::Variant(true));
  HWND window = nullptr;
  // Looks up to 100 times, 50 ms apart, so about five seconds at most. The title has to match
  // exactly, so the caller must already have added the host's first document.
  for (int i = 0; i < 100 && !window; ++i) {
    window = FindWindowW(L"WordHostDocumentWindow", L"Document1 - Word Host");
    if (!window) Sleep(50);
  }
  return window;
}

// The Word host showing a document with aligned paragraphs, some formatting and a text box.
bool WordHostWindow(const std::string& out) {
  using marlin::ComPtr;
  using marlin::Variant;
  const ComApartment apartment;
  bool saved = false;
  {
    ComPtr<IDispatch> word = StartWordHost();
    if (!word) return false;
    // Takes the object out of a call's result. In the nested calls below, each temporary pointer
    // lives until the whole statement ends, so the raw pointers from Get stay valid for the call.
    auto object = [](const marlin::CallResult& r) { return r.value.AsObject(); };
    ComPtr<IDispatch> document =
        object(marlin::Call(object(marlin::Get(word.Get(), L"Documents")).Get(), L"Add"));
    // Each \r ends a paragraph, which makes four, one for each entry of `alignments`. The text
    // goes in at position 0 of a new document, so an index in this string is also a position in
    // the document.
    const std::wstring text =
        L"Service Agreement\r"
        L"This agreement is made between Lumeda Ltd. and Jane Doe. It sets out the services, "
        L"the fees and the terms under which they are provided.\r"
        L"The client signs below to accept these terms.\r"
        L"Signed on behalf of the client";
    marlin::Call(object(marlin::Call(document.Get(), L"Range", {Variant(0), Variant(0)})).Get(),
                 L"InsertBefore", {Variant(text)});
    auto range = [&](long a, long b) {
      return object(marlin::Call(document.Get(), L"Range", {Variant(a), Variant(b)}));
    };
    auto font = [&](long a, long b, const wchar_t* property, Variant value) {
      marlin::Put(object(marlin::Get(range(a, b).Get(), L"Font")).Get(), property, value);
    };
    // Finds the first occurrence, with case significant. A phrase that is not in the text would
    // yield -1 and a wrong range, so change the phrases below together with the text.
    auto at = [&](const wchar_t* word) { return static_cast<long>(text.find(word)); };
    // Formats a phrase by its position: "Lumeda Ltd." starts at 49 and has 11 characters, so it
    // becomes Range(49, 60). Formatting adds no characters, so later positions stay right.
    auto span = [&](const wchar_t* word, const wchar_t* property, Variant value) {
      font(at(word), at(word) + static_cast<long>(wcslen(word)), property, value);
    };
    span(L"Service Agreement", L"Size", Variant(20.0f));
    span(L"Service Agreement", L"Bold", Variant(1));
    span(L"Service Agreement", L"ColorIndex", Variant(9));
    span(L"Lumeda Ltd.", L"Bold", Variant(1));
    span(L"Jane Doe", L"Italic", Variant(1));
    span(L"the services", L"Underline", Variant(1));
    span(L"the fees", L"ColorIndex", Variant(6));
    span(L"accept these terms", L"Bold", Variant(1));
    ComPtr<IDispatch> paragraphs = object(marlin::Get(document.Get(), L"Paragraphs"));
    // Word's alignment values: centred title, justified body, left-aligned sentence and
    // right-aligned last line. Word counts paragraphs from 1, hence i + 1 below.
    const long alignments[] = {1, 3, 0, 2};
    for (long i = 0; i < 4; ++i)
      marlin::Put(object(marlin::Call(paragraphs.Get(), L"Item", {Variant(i + 1)})).Get(),
                  L"Alignment", Variant(alignments[i]));
    // A horizontal text box, with its left, top, width and height in points.
    ComPtr<IDispatch> box = object(marlin::Call(
        object(marlin::Get(document.Get(), L"Shapes")).Get(), L"AddTextbox",
        {Variant(1), Variant(330.0f), Variant(250.0f), Variant(180.0f), Variant(54.0f)}));
    marlin::Call(
        object(marlin::Get(object(marlin::Get(box.Get(), L"TextFrame")).Get(), L"TextRange")).Get(),
        L"InsertBefore", {Variant(L"Note: the fees are due within thirty days.")});
    HWND window = ShowWordHost(word.Get());
    if (window) {
      // A fixed position and size keep the picture the same from run to run; the pause afterwards
      // lets the host, a separate process, finish painting.
      SetWindowPos(window, HWND_TOP, 40, 20, 900, 640, SWP_SHOWWINDOW);
      SetForegroundWindow(window);
      Sleep(800);
      saved = SaveWindowBitmap(window, out);
    }
    // Runs whether or not the window appeared, so a failed scene also tells the host to quit.
    marlin::Call(word.Get(), L"Quit");
  }
  return saved;
}

// A document in the Word host with the test control embedded, active (its own window) or, after a
// click beside it, inactive (the picture it left).
bool WordHostControl(bool active, const std::string& out) {
  using marlin::ComPtr;
  using marlin::Variant;
  const ComApartment apartment;
  bool saved = false;
  {
    ComPtr<IDispatch> word = StartWordHost();
    if (!word) return false;
    auto object = [](const marlin::CallResult& r) { return r.value.AsObject(); };
    ComPtr<IDispatch> document =
        object(marlin::Call(object(marlin::Get(word.Get(), L"Documents")).Get(), L"Add"));
    marlin::Call(object(marlin::Call(document.Get(), L"Range", {Variant(0), Variant(0)})).Get(),
                 L"InsertBefore",
                 {Variant(L"Purchase order 1042\rApproved by the undersigned:\r\rThank you.")});
    // Position 50 is the start of "Thank you.": the first paragraph takes 20 characters with its
    // mark, the second 29 and the empty one 1.
    ComPtr<IDispatch> at =
        object(marlin::Call(document.Get(), L"Range", {Variant(50), Variant(50)}));
    const Variant missing = Variant::Missing();
    // Arguments go by position, so the six optional ones between the class name and the range have
    // to be passed as missing for the range to land in the eighth place.
    ComPtr<IDispatch> shape = object(
        marlin::Call(object(marlin::Get(document.Get(), L"InlineShapes")).Get(), L"AddOLEObject",
                     {Variant(L"Marlin.TestControl.1"), missing, missing, missing, missing, missing,
                      missing, Variant::Object(at.Get())}));
    // The object behind OLEFormat is the control itself, so Value is set on the control and not on
    // the shape that holds it.
    ComPtr<IDispatch> control =
        object(marlin::Get(object(marlin::Get(shape.Get(), L"OLEFormat")).Get(), L"Object"));
    marlin::Put(control.Get(), L"Value", Variant(active ? L"active" : L"inactive"));
    HWND window = ShowWordHost(word.Get());
    if (window) {
      SetWindowPos(window, HWND_TOP, 40, 20, 900, 480, SWP_SHOWWINDOW);
      SetForegroundWindow(window);
      Sleep(500);
      // A freshly inserted control is left as it is for the active scene. For the other one, a
      // click at (4, 200) in the window's client area, beside the control, takes the activation
      // away.
      if (!active) {
        POINT desk = {4, 200};
        ClientToScreen(window, &desk);
        SendMouseAt(MOUSEEVENTF_MOVE, desk);
        SendMouseAt(MOUSEEVENTF_LEFTDOWN, desk);
        SendMouseAt(MOUSEEVENTF_LEFTUP, desk);
      }
      Sleep(800);
      saved = SaveWindowBitmap(window, out);
    }
    // Gives up the references to the embedded object before the host is told to quit; otherwise
    // they would last until the end of the block.
    control.Reset();
    shape.Reset();
    marlin::Call(word.Get(), L"Quit");
  }
  return saved;
}

bool WordHostControlActive(const std::string& out) { return WordHostControl(true, out); }
bool WordHostControlInactive(const std::string& out) { return WordHostControl(false, out); }

// The wizard's viewer on the sample signature file, after its password; with `certificate`, the
// certificate dialog over it with the thumbprint's row chosen.
bool SignatureViewer(bool certificate, const std::string& out) {
  // The path is quoted because the build folder may contain spaces, which would split it into
  // several arguments.
  ChildProcess wizard("SigWizard.exe", "\"" + BuildFolder() + "\\Sample.gly\"");
  HWND chooser = wizard.WaitForWindow("Lumeda Signature File Selection", "#32770", 30000);
  if (!chooser) return false;
  // The click puts the focus into the password field, which matters because TypeText names no
  // target control.
  Click(GetDlgItem(chooser, kChooserPasswordEdit));
  TypeText(MARLIN_SAMPLE_PASSWORD);
  Click(GetDlgItem(chooser, IDOK));
  HWND view = wizard.WaitForWindow("Lumeda Signature View", "#32770", 20000);
  if (!view) return false;
  // The window to be saved: the view, or the certificate dialog once that has opened.
  HWND shown = view;
  if (certificate) {
    Click(GetDlgItem(view, IDC_VIEW_CERTIFICATE));
    shown = wizard.WaitForWindow("Certificate Information");
    if (!shown) return false;
    // The thumbprint is the last row, so focusing the list and pressing End selects it.
    Click(GetDlgItem(shown, IDC_CERTIFICATE_LIST));
    PressKey(VK_END);
  }
  PumpMessages(400);
  return SaveWindowBitmap(shown, out);
}

bool Viewer(const std::string& out) { return SignatureViewer(false, out); }
bool CertificateDialog(const std::string& out) { return SignatureViewer(true, out); }

bool WizardWelcome(const std::string& out) { return WizardPage(0, out); }
bool WizardInput(const std::string& out) { return WizardPage(1, out); }
bool WizardSaving(const std::string& out) { return WizardPage(2, out); }

}  // namespace

int main(int argc, char** argv) {
  // The exit code tells the failures apart: 2 for a wrong command line or an unknown scene, 1 for
  // a scene that could not be shown or saved, 0 for a saved picture.
  if (argc != 3) {
    std::fprintf(stderr, "usage: marlin_screenshots <scene> <file.bmp>\n");
    return 2;
  }
  const std::string scene = argv[1];
  struct Scene {
    const char* name;
    bool (*show)(const std::string& out);
  };
  const Scene scenes[] = {{"dialog106", SignatureFileDialog},
                          {"mouse-window", MouseWindowSignature},
                          {"wizard-welcome", WizardWelcome},
                          {"wizard-input", WizardInput},
                          {"wizard-saving", WizardSaving},
                          {"wizard-devices-all", WizardDevicesAll},
                          {"wizard-input-bitmap", WizardInputBitmap},
                          {"wizard-input-tablet", WizardInputTablet},
                          {"wordhost-window", WordHostWindow},
                          {"wordhost-control-active", WordHostControlActive},
                          {"wordhost-control-inactive", WordHostControlInactive},
                          {"wizard-viewer", Viewer},
                          {"certificate-dialog", CertificateDialog}};
  // Names are compared whole and with case significant; the first match runs, and its result
  // becomes the exit code.
  for (const Scene& s : scenes)
    if (scene == s.name) return s.show(argv[2]) ? 0 : 1;
  std::fprintf(stderr, "unknown scene %s\n", argv[1]);
  return 2;
}
