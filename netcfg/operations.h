#pragma once
// The ZTS operations as plain functions of this library. KQNetCfg.dll exports them by name;
// tests call them in-process to run them against a scaled clock.

#include "kq/zts.h"

namespace kq::netcfg::ops {

#define KQ_NETCFG_DECLARE(name, result, params, args) result name params;
KQ_ZTS_EXPORTS(KQ_NETCFG_DECLARE)
#undef KQ_NETCFG_DECLARE

void SetProgress(ZTS_PROGRESS_PROC proc, void* context);

} // namespace kq::netcfg::ops
