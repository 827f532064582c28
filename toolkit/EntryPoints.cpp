/*
 * Any non-zero result from CapiBind is reported as MTK_E_NOTBOUND.
 */
#include "MarlinTk.h"

#include "CapiTable.h"

VekResult MARLINTK_CALL InitMarlinTk() {
  return marlintk::CapiBind() == 0 ? MTK_OK : MTK_E_NOTBOUND;
}

void MARLINTK_CALL UninitMarlinTk() { marlintk::CapiUnbind(); }
