#include "fw/window.h"
#include "select/printer_select_dlg.h"
