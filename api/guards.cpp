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
    // The object's own copy of the selection is where its requests and its
    // registry keys go: without one (a new object after another
    // KOVA_Initial, a selection the object refused) there is no adapter to
    // act on, and the driver key's path would be the class key itself; with
    // an older one they would reach an adapter no longer selected.
    if (needsObject && !gVar.pSoftAP->HoldsAdapter(gVar.selectedAdapter)) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] the access point holds no adapter: KOVA_AdapterSelect must select one first\n");
        return Outcome::DeviceGone;
    }
    if (probeDriver && !IsDriverResponding(devicePath)) return Outcome::DriverSilent;
    return Outcome::Pass;
}

}  // namespace guard
