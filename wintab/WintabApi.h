// The part of the Wintab tablet driver interface this project uses: its types, constants, the
// entry points of wintab32.dll and the ordinals they are exported by. The plug-in binds these at
// run time; the test stand-in of wintab32.dll implements them.
#pragma once

#include <windows.h>

namespace wintab {

DECLARE_HANDLE(HCTX);
// Fixed-point number: integer part in the high word, fraction in the low word.
using FIX32 = DWORD;
// A set of PK_ packet field flags.
using WTPKT = DWORD;

// Information categories and indexes of WTInfoA.
constexpr UINT WTI_DEFCONTEXT = 3;
constexpr UINT WTI_DEVICES = 100;
constexpr UINT DVC_X = 12;
constexpr UINT DVC_Y = 13;

// Context options.
constexpr UINT CXO_MESSAGES = 0x0004;

// Packet fields, in the order they appear in a packet.
constexpr WTPKT PK_CONTEXT = 0x0001;
constexpr WTPKT PK_STATUS = 0x0002;
constexpr WTPKT PK_TIME = 0x0004;
constexpr WTPKT PK_CHANGED = 0x0008;
constexpr WTPKT PK_SERIAL_NUMBER = 0x0010;
constexpr WTPKT PK_CURSOR = 0x0020;
constexpr WTPKT PK_BUTTONS = 0x0040;
constexpr WTPKT PK_X = 0x0080;
constexpr WTPKT PK_Y = 0x0100;
constexpr WTPKT PK_Z = 0x0200;
constexpr WTPKT PK_NORMAL_PRESSURE = 0x0400;
constexpr WTPKT PK_TANGENT_PRESSURE = 0x0800;
constexpr WTPKT PK_ORIENTATION = 0x1000;
constexpr WTPKT PK_ROTATION = 0x2000;

// Axis units.
constexpr UINT TU_NONE = 0;
constexpr UINT TU_INCHES = 1;
constexpr UINT TU_CENTIMETERS = 2;

// The messages of a context opened with CXO_MESSAGES start at its lcMsgBase; the first, WT_PACKET,
// carries a packet's serial number in wParam and the context in lParam.
constexpr UINT WT_DEFBASE = 0x7FF0;
constexpr UINT WT_PACKET = WT_DEFBASE + 0;

struct AXIS {
  LONG axMin;
  LONG axMax;
  UINT axUnits;
  FIX32 axResolution;  // lines per unit
};

constexpr int LCNAMELEN = 40;

struct LOGCONTEXTA {
  char lcName[LCNAMELEN];
  UINT lcOptions;
  UINT lcStatus;
  UINT lcLocks;
  UINT lcMsgBase;
  UINT lcDevice;
  UINT lcPktRate;
  WTPKT lcPktData;
  WTPKT lcPktMode;  // fields whose flag is set here are relative, the others absolute
  WTPKT lcMoveMask;
  DWORD lcBtnDnMask;
  DWORD lcBtnUpMask;
  LONG lcInOrgX;
  LONG lcInOrgY;
  LONG lcInOrgZ;
  LONG lcInExtX;
  LONG lcInExtY;
  LONG lcInExtZ;
  LONG lcOutOrgX;
  LONG lcOutOrgY;
  LONG lcOutOrgZ;
  LONG lcOutExtX;
  LONG lcOutExtY;
  LONG lcOutExtZ;
  FIX32 lcSensX;
  FIX32 lcSensY;
  FIX32 lcSensZ;
  BOOL lcSysMode;
  int lcSysOrgX;
  int lcSysOrgY;
  int lcSysExtX;
  int lcSysExtY;
  FIX32 lcSysSensX;
  FIX32 lcSysSensY;
};

// The packet of a context with lcPktData = PK_BUTTONS | PK_X | PK_Y, all absolute. pkButtons holds
// the buttons now pressed; bit 0 is the pen's tip.
struct PenPacket {
  DWORD pkButtons;
  LONG pkX;
  LONG pkY;
};
constexpr WTPKT kPenPacketData = PK_BUTTONS | PK_X | PK_Y;
constexpr DWORD kTipButton = 0x1;

// The entry points, exported by these ordinals.
using WTInfoAFn = UINT(WINAPI*)(UINT category, UINT index, LPVOID output);
using WTOpenAFn = HCTX(WINAPI*)(HWND window, LOGCONTEXTA* context, BOOL enable);
using WTCloseFn = BOOL(WINAPI*)(HCTX context);
using WTPacketsGetFn = int(WINAPI*)(HCTX context, int maxPackets, LPVOID packets);
using WTPacketFn = BOOL(WINAPI*)(HCTX context, UINT serial, LPVOID packet);
using WTEnableFn = BOOL(WINAPI*)(HCTX context, BOOL enable);
using WTOverlapFn = BOOL(WINAPI*)(HCTX context, BOOL toTop);
using WTQueueSizeSetFn = BOOL(WINAPI*)(HCTX context, int packets);

enum Ordinal : WORD {
  kWTInfoA = 20,
  kWTOpenA = 21,
  kWTClose = 22,
  kWTPacketsGet = 23,
  kWTPacket = 24,
  kWTEnable = 40,
  kWTOverlap = 41,
  kWTQueueSizeSet = 85,
};

}  // namespace wintab
