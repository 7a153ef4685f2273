#include "api/guards.h"

#include "platform/adapter_discovery.h"
#include "platform/oid_request.h"

namespace guard {

const AdapterRecord &Selected() { return gVar.selectedAdapter; }

Outcome Check(bool needsObject, bool probeDriver) {
    if (!gVar.bReady || (needsObject && !gVar.pSoftAP)) return Outcome::NotReady;
    // KOVA_AdapterSelect keeps the record's texts terminated.
    LPCSTR devicePath = gVar.selectedAdapter.szDevicePath;
    if (!IsDeviceExist(devicePath)) return Outcome::DeviceGone;
    if (probeDriver && !IsDriverResponding(devicePath)) return Outcome::DriverSilent;
    return Outcome::Pass;
}

}  // namespace guard
