// Filling a list view in report view with rows of a field name and its value, as the certificate
// dialog and the signature file viewer show them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <initializer_list>
#include <string>

namespace marlin::certinfo {

// Gives the list small (16 x 16, masked) images: the icons `ids` of `instance`, in that order. The
// list owns the image list and destroys it with itself.
void SetSmallIcons(HWND list, HINSTANCE instance, std::initializer_list<int> ids);

void AddColumn(HWND list, int index, const char* title, int width);

// Appends a row showing `field` with image `icon` and `value` in the second column.
void AddRow(HWND list, const char* field, const std::string& value, int icon);

}  // namespace marlin::certinfo
