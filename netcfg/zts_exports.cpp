// KQNetCfg.dll: the ZTS operations exported by name (plain names on x64).

#define KQ_ZTS_API __declspec(dllexport)
#include "netcfg/operations.h"

extern "C" {

#define KQ_NETCFG_EXPORT(name, result, params, args)                                               \
    KQ_ZTS_API result KQ_ZTS_CALL name params {                                                    \
        return kq::netcfg::ops::name args;                                                         \
    }
KQ_ZTS_EXPORTS(KQ_NETCFG_EXPORT)
#undef KQ_NETCFG_EXPORT

KQ_ZTS_API void KQ_ZTS_CALL KQNetCfgSetProgress(ZTS_PROGRESS_PROC proc, void* context) {
    kq::netcfg::ops::SetProgress(proc, context);
}

} // extern "C"
