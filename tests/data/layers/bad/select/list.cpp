// clang-format off
  #  include "app/trace.h"
