#include "app/trace.h"
