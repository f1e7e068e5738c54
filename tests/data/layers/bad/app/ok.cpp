#include "select/list.h"
