// MarlinWintab.dll's public identity: the input-device plug-in for tablets with a Wintab driver,
// listed by the plug-in manager in the category "Input".
#pragma once

#include <windows.h>

// {7DAD6539-E567-46C9-B963-9E54DF63D58E}
inline constexpr CLSID CLSID_WintabInputDevice = {
    0x7dad6539, 0xe567, 0x46c9, {0xb9, 0x63, 0x9e, 0x54, 0xdf, 0x63, 0xd5, 0x8e}};
