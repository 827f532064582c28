/*
 * Maps failure codes to fixed English messages. The strings are literals, so callers must not free
 * them, and they stay valid while the module is loaded.
 */
#include "ResultText.h"

namespace marlintk {

const char* ResultText(VekResult code) {
  switch (code) {
    case MTK_E_FAILED:
      return "An internal function failed.";
    case MTK_E_OUTOFMEMORY:
      return "Error allocating memory.";
    case MTK_E_CANNOTOPEN:
      return "Unable to find the specified Signature file.";
    case MTK_E_CANNOTREAD:
      return "Unable to read the specified Signature file.";
    case MTK_E_CORRUPT:
      return "The file is corrupted.";
    case MTK_E_BADPASSWORD:
      return "The specified password is invalid.";
    case MTK_E_BADID:
      return "The specified id is invalid.";
    case MTK_E_BADVERSION:
      return "Bad Signature file version.";
    case MTK_E_NOCAPI:
      return "There is no CAPI support.";
    // Codes without a case, such as MTK_E_NULLARG or MTK_E_NOTBOUND, end here. So does MTK_OK, so
    // test for success before asking for a text.
    default:
      return "There is an unknown problem with the specified Signature file.";
  }
}

}  // namespace marlintk
