#include "vprinter/protocol.h"
#include "vprinter/printer.h"
