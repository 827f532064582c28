// The capture components' public interface: class identifiers and COM interfaces.
//
// The identifiers are fixed for good: signature files and tokens store the image classes' CLSIDs,
// so a value here never changes once released.
#pragma once

#include <windows.h>
#include <unknwn.h>

// Image classes. A stored image is always the class's CLSID followed by its IVekPersistMem form.
inline constexpr CLSID CLSID_VekVecImage = {
    0x9074c1e7, 0x38f7, 0x44a8, {0xac, 0x03, 0x72, 0xf2, 0x80, 0x56, 0x7a, 0xd7}};
inline constexpr CLSID CLSID_VekStaticImage = {
    0x6a9625a6, 0x769a, 0x42ec, {0x82, 0x19, 0x20, 0x70, 0x57, 0x30, 0x23, 0xeb}};

// The other classes of the capture components' server.
inline constexpr CLSID CLSID_VekRegistryManager = {
    0x1c46c050, 0xfe4e, 0x409b, {0x86, 0x3e, 0xca, 0x6a, 0x06, 0x58, 0xfa, 0xd8}};
inline constexpr CLSID CLSID_VekDefaultWinSettings = {
    0x32d447f8, 0xaa60, 0x4dff, {0x83, 0x0d, 0xdc, 0xf3, 0x57, 0x4c, 0x08, 0x74}};
inline constexpr CLSID CLSID_VekDefaultWinFileSettings = {
    0x51e0a9c5, 0x7dfc, 0x44e1, {0xac, 0x79, 0x01, 0x3e, 0x06, 0x09, 0xbd, 0xba}};
inline constexpr CLSID CLSID_VekFileWindow = {
    0x4d4cd9d8, 0x700a, 0x40a7, {0x9d, 0x69, 0xf4, 0x17, 0x1e, 0xda, 0xdd, 0xf3}};
inline constexpr CLSID CLSID_VekMouseWindow = {
    0xd7c2fd73, 0xf837, 0x47ce, {0xa6, 0x04, 0x35, 0x35, 0x47, 0x02, 0x24, 0x5d}};
inline constexpr CLSID CLSID_VekStaticWindow = {
    0xb699a1f1, 0xbaa8, 0x432c, {0xb5, 0xd5, 0x55, 0x54, 0x0a, 0xd2, 0x43, 0x0e}};
inline constexpr CLSID CLSID_VekTabletWindow = {
    0x2568ab84, 0x1561, 0x4b3d, {0x90, 0x8d, 0x22, 0x46, 0x95, 0xc1, 0x0d, 0x1b}};

// Interfaces.
inline constexpr IID IID_IVekSigImage = {
    0x05a68f3e, 0xe525, 0x4570, {0xa0, 0x6f, 0xfa, 0x40, 0xd4, 0x2e, 0x24, 0x59}};
inline constexpr IID IID_IVekVecImage = {
    0x54b11293, 0x8f60, 0x49c3, {0xbc, 0xda, 0x15, 0x02, 0x54, 0x11, 0x6b, 0x60}};
inline constexpr IID IID_IVekStaticImage = {
    0x056065a8, 0xa0a1, 0x4d52, {0x91, 0x37, 0x4d, 0xe0, 0x9d, 0x0b, 0x4b, 0x4c}};
inline constexpr IID IID_IVekEnumPoints = {
    0x87005636, 0x0334, 0x4da1, {0x85, 0x7c, 0xde, 0xb7, 0x56, 0x04, 0xb0, 0x79}};
inline constexpr IID IID_IVekWinSettings = {
    0x0c873ae4, 0x6cb6, 0x4c8b, {0xa2, 0xc6, 0x71, 0x90, 0x8f, 0xc8, 0xe7, 0x7d}};
inline constexpr IID IID_IVekTabletSettings = {
    0x06416a0b, 0x8ac2, 0x4fb7, {0x96, 0xdc, 0x2e, 0x57, 0x21, 0xc8, 0x84, 0xa8}};
inline constexpr IID IID_IVekImageSettings = {
    0xb93997aa, 0xf356, 0x4f37, {0xb6, 0x4f, 0x59, 0xd2, 0xc0, 0x16, 0x0c, 0xcb}};
inline constexpr IID IID_IVekWinSettingsEdit = {
    0x3717bca0, 0x3284, 0x4ef2, {0xbf, 0x46, 0x7a, 0xaf, 0x11, 0xe1, 0x48, 0x30}};
inline constexpr IID IID_IVekFileSettings = {
    0x262a2521, 0x523c, 0x4147, {0x81, 0x10, 0xde, 0x35, 0x5e, 0xba, 0x8e, 0x0b}};
inline constexpr IID IID_IVekFileSettingsEdit = {
    0x809614d9, 0x7244, 0x4d8f, {0x99, 0xe6, 0x3d, 0x19, 0x77, 0x45, 0x02, 0x61}};
inline constexpr IID IID_IVekInputDevice = {
    0xd13fa6ef, 0xc3d8, 0x423a, {0xa9, 0x28, 0x6c, 0x09, 0xc9, 0x41, 0x2e, 0x72}};
inline constexpr IID IID_IVekInputSink = {
    0x6c78e67a, 0xfc67, 0x4ae6, {0x85, 0x49, 0xe3, 0xb9, 0x18, 0x68, 0x56, 0x6f}};
inline constexpr IID IID_IVekSigWindow = {
    0x0dc1357b, 0x692c, 0x4f32, {0x8e, 0x64, 0xd5, 0x61, 0x72, 0xab, 0x57, 0x81}};
inline constexpr IID IID_IVekCaptureWindow = {
    0x143dd2c6, 0xa476, 0x4b51, {0xb2, 0xe0, 0x6c, 0x2e, 0x0e, 0x20, 0xf6, 0xed}};
inline constexpr IID IID_IVekRegistryManager = {
    0x7be6db0f, 0xabe5, 0x4328, {0x9c, 0x08, 0xd3, 0x9c, 0x2c, 0xee, 0xf1, 0x58}};
inline constexpr IID IID_IVekEnumPlugins = {
    0x6a526bf8, 0x6281, 0x4389, {0x9e, 0xda, 0xff, 0x85, 0x65, 0x5b, 0x6d, 0xd0}};
inline constexpr IID IID_IVekPropertyStore = {
    0x0529eaf5, 0x41e4, 0x42de, {0xac, 0x46, 0x17, 0x07, 0xa7, 0x90, 0x50, 0x70}};
inline constexpr IID IID_IVekRegistryStore = {
    0xdc477999, 0x099d, 0x4628, {0xbe, 0x83, 0xac, 0x5d, 0x40, 0x1a, 0xee, 0x75}};
inline constexpr IID IID_IVekPluginInit = {
    0x2fef6d9c, 0x571b, 0x4279, {0xaf, 0x5e, 0x0a, 0x74, 0xb4, 0xa0, 0xd8, 0x30}};
inline constexpr IID IID_IVekPluginCallback = {
    0xceea1fd1, 0x48c3, 0x4de9, {0xb0, 0xf3, 0xa8, 0x7a, 0xb9, 0xe9, 0x83, 0x2d}};
inline constexpr IID IID_IVekPersistMem = {
    0x5ef6c2e8, 0x5506, 0x4d27, {0x95, 0xf8, 0x81, 0x0e, 0x0e, 0xe4, 0xda, 0x91}};

// In-memory persistence of the image objects. Every persisted image starts with a 32-byte header:
// u16 kind (1 vector image, 6 bitmap image) at offset 0 and the u32 payload length at offset 28.
struct IVekPersistMem : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
  // Reads a persisted form of *length bytes.
  virtual HRESULT STDMETHODCALLTYPE Load(const BYTE* data, ULONG* length) = 0;
  // Writes the persisted form; *length receives the bytes written.
  virtual HRESULT STDMETHODCALLTYPE Save(BYTE* buffer, ULONG* length) = 0;
  // An upper bound for Save.
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULONG* length) = 0;
  // Returns the object to its new state.
  virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
};

// A pen point as callers exchange it: on input any non-zero `down` means pen down; on output
// `down` is 0x8000 for a pen-down point and 0 otherwise.
struct VekPenPoint {
  LONG x;
  LONG y;
  LONG down;
};

// The capture components' own failure codes.
constexpr HRESULT VEK_E_NOTFOUND = static_cast<HRESULT>(0x80040201);   // no file, name or value
constexpr HRESULT VEK_E_READFAULT = static_cast<HRESULT>(0x80040202);  // read failed or file short
constexpr HRESULT VEK_E_BADFORMAT = static_cast<HRESULT>(0x80040203);  // unsupported format or type

struct IVekEnumPoints;

// Where an input device reports pen activity (the tablet window's packet sink).
struct IVekInputSink : public IUnknown {
  // kind 1: pen down at (x, y); 2: pen moved while down; 7: clear the signature.
  virtual HRESULT STDMETHODCALLTYPE OnPacket(LONG x, LONG y, LONG kind, LONG reserved) = 0;
};

// An input-device plug-in that feeds pen packets to the tablet window.
struct IVekInputDevice : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Advise(IVekInputSink* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE Open() = 0;
  // Must tolerate being called twice in a row.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused() = 0;
  virtual HRESULT STDMETHODCALLTYPE Start() = 0;
  // Drops any stroke in progress.
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Enable(BOOL enable) = 0;
  // The device's coordinate space and its resolution in dots per millimetre.
  virtual HRESULT STDMETHODCALLTYPE GetGeometry(LONG extent[2], LONG resolution[2]) = 0;
  // Screen-mapping mode: the capture window's screen rectangle and the screen size in pixels.
  virtual HRESULT STDMETHODCALLTYPE SetScreenMapping(const RECT* window, const LONG screen[2]) = 0;
};

// Drawing and geometry, common to both image classes.
struct IVekSigImage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSize(LONG size[2]) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtent(LONG extent[2]) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResolution(LONG resolution[2]) = 0;
  // Flag 1: stretch to the rectangle; flag 2: map the extent and centre the signature inside it.
  virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* target, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IVekSigImage** copy) = 0;
};

// A signature as pen strokes of at most 2048 points.
struct IVekVecImage : public IVekSigImage {
  virtual HRESULT STDMETHODCALLTYPE BeginCapture(HDC dc, const RECT* target, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndCapture() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPoints(const VekPenPoint* points, ULONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumPoints(IVekEnumPoints** points) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPointCount(ULONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPen(LONG pen[2]) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperties(const LONG pen[2], const LONG extent[2],
                                                  const LONG resolution[2]) = 0;
};

// A signature as a 600 x 200 bitmap.
struct IVekStaticImage : public IVekSigImage {
  // `format` 1: `dib` is a packed DIB in a global memory block, which the caller keeps.
  virtual HRESULT STDMETHODCALLTYPE SetDIB(HGLOBAL dib, LONG format) = 0;
};

struct IVekEnumPoints : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, VekPenPoint* points, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IVekEnumPoints** copy) = 0;
};

// Window settings, read by the signature windows.
struct IVekWinSettings : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPen(LONG pen[2]) = 0;
  // Tells the user that the signature reached its 2048 points.
  virtual HRESULT STDMETHODCALLTYPE OnMaxPoints() = 0;
};

struct IVekTabletSettings : public IUnknown {
  // S_OK with a null window: use the parent window as frame.
  virtual HRESULT STDMETHODCALLTYPE GetFrameWindow(HWND* window) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMode(LONG* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInputDevice(IVekInputDevice** device) = 0;
};

struct IVekImageSettings : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetImage(IVekSigImage** image) = 0;
};

struct IVekWinSettingsEdit : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetPen(const LONG pen[2]) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrameWindow(HWND window, BOOL useParent) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMode(LONG mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInputDevice(IVekInputDevice* device) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetImage(IVekSigImage* image) = 0;
};

// File window settings. Names are handed out allocated with CoTaskMemAlloc.
struct IVekFileSettings : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFileName2(LPWSTR* name) = 0;
  // 1 = pen-point file, 2 = BMP file.
  virtual HRESULT STDMETHODCALLTYPE GetFileType(LONG* type) = 0;
};

struct IVekFileSettingsEdit : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileName2(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileType(LONG type) = 0;
};

// The signature windows: child windows a host places on its pages to capture or show a signature.
struct IVekSigWindow : public IUnknown {
  // Creates the window at `rect` (parent's client coordinates), configured by a settings object.
  virtual HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect, IUnknown* settings,
                                           HWND* window) = 0;
  // The window's image; recording windows end their recording first.
  virtual HRESULT STDMETHODCALLTYPE GetImage(REFIID iid, void** image) = 0;
  virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
};

// The recording windows (mouse, tablet).
struct IVekCaptureWindow : public IVekSigWindow {
  // Removes everything drawn so far and goes on recording ("Sign Again").
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};

// Plug-ins: COM classes registered under "Software\Lumeda\TOOLKIT\<category>\{CLSID}", for every
// user in HKEY_LOCAL_MACHINE or for one user in HKEY_CURRENT_USER. The user's key of a plug-in
// also holds that user's values of its properties.
inline constexpr char kVekPluginTree[] = "Software\\Lumeda\\TOOLKIT\\";
// The category of input devices.
inline constexpr wchar_t kVekInputCategory[] = L"Input";

struct VekPluginInfo {
  LPWSTR Name;  // CoTaskMemAlloc'ed; the caller frees the three strings
  LPWSTR Maker;
  LPWSTR FullName;
  LONG VersionMajor;
  LONG VersionMinor;
  LONG VersionPatchLevel;
  CLSID clsid;
};

struct VekValueName {
  LPCWSTR name;
  LONG id;
};

// A plug-in's settings in the registry, addressed by identifier through its name table. Reads
// try the user's values first, then the machine's.
struct IVekPropertyStore : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetString(LONG id, LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDword(LONG id, DWORD* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBinary(LONG id, BYTE* buffer, ULONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetObject(LONG id, REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetString(LONG id, LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDword(LONG id, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBinary(LONG id, const BYTE* value, ULONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetObject(LONG id, IUnknown* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteValue(LONG id) = 0;
};

struct IVekRegistryStore : public IVekPropertyStore {
  virtual HRESULT STDMETHODCALLTYPE DefineNames(const VekValueName* names, ULONG count) = 0;
};

// Implemented by plug-ins: called once, right after creation, with the plug-in's store.
struct IVekPluginInit : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IVekPropertyStore* store) = 0;
};

struct IVekRegistryManager;

// Implemented by callers of EnumPlugins: called once per plug-in; anything but S_OK stops.
struct IVekPluginCallback : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnPlugin(LPCWSTR name, LONG versionMajor, LONG versionMinor,
                                             LONG versionPatchLevel, LPCWSTR maker,
                                             LPCWSTR fullName, const CLSID* clsid,
                                             IVekRegistryManager* manager) = 0;
};

struct IVekEnumPlugins : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, VekPluginInfo* plugins, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IVekEnumPlugins** copy) = 0;
};

struct IVekRegistryManager : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreatePlugin(LPCWSTR category, REFCLSID clsid, REFIID iid,
                                                 void** plugin) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumPlugins(LPCWSTR category, IVekPluginCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCategoryEnum(LPCWSTR category,
                                                    IVekEnumPlugins** plugins) = 0;
};
