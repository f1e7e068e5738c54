#include "base/text.h"
#include "fw/app.h"
#include "kq/app_data.h"
#include <windows.h>
