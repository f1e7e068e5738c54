// Header-only helpers; this unit makes the pure base a library target of its own.
#include "base/bounded.h"
