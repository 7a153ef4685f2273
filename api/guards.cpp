#include "api/guards.h"

#include "platform/adapter_discovery.h"
#include "platform/debug_log.h"
#include "platform/oid_request.h"

namespace guard {

const AdapterRecord &Selected() { return gVar.selectedAdapter; }

bool Given::Present() const {
    if (!all_) DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s: a required pointer argument is null\n", name_);
    return all_;
}

Outcome Check(bool needsObject, bool probeDriver) {
    if (!gVar.bReady || (needsObject && !gVar.pSoftAP)) return Outcome::NotReady;
    // KOVA_AdapterSelect keeps the record's texts terminated.
    LPCSTR devicePath = gVar.selectedAdapter.szDevicePath;
    if (!IsDeviceExist(devicePath)) return Outcome::DeviceGone;
    if (probeDriver && !IsDriverResponding(devicePath)) return Outcome::DriverSilent;
    return Outcome::Pass;
}

}  // namespace guard
