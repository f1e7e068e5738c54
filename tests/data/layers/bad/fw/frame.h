#include "base/text.h"
#include "app/kqutil_app.h"
