#include "../app/res.h"
#include "resource.h"
