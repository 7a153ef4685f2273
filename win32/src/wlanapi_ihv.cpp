// The IHV control channel, security settings and reason texts of wlanapi.dll
// over the machine's WLAN service (sim/wlan_ihv.h). Arguments are checked in
// the documented order, then the client handle and the interface; every call
// is recorded with its result.
#include <wlanapi.h>

#include <cstring>

#include "stand_in.h"
#include "wlan_service.h"

using win32::lockMachine;
using win32::machine;

namespace {

sim::WlanService *service() { return machine().wlan.get(); }

DWORD done(sim::WlanService &s, const char *function, DWORD result, const GUID *guid = nullptr) {
    s.record(function, result, 0, guid);
    return result;
}

DWORD checkClient(sim::WlanService &s, const char *function, HANDLE client) {
    if (DWORD scripted = s.scriptedFailure(function)) return scripted;
    if (!client) return ERROR_INVALID_PARAMETER;
    if (!s.isOpen(client)) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

}  // namespace

DWORD WINAPI WlanIhvControl(HANDLE client, const GUID *guid, WLAN_IHV_CONTROL_TYPE type, DWORD inSize, PVOID in,
                            DWORD outSize, PVOID out, PDWORD bytesReturned) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanIhvControl";
    if (DWORD error = checkClient(*s, fn, client)) return done(*s, fn, error, guid);
    if (!guid || (type != wlan_ihv_control_type_service && type != wlan_ihv_control_type_driver) || inSize == 0 ||
        !in || (outSize && !out) || !bytesReturned)
        return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    if (!s->find(*guid)) return done(*s, fn, ERROR_NOT_FOUND, guid);
    sim::WlanIhvRequest request;
    request.client = client;
    request.guid = *guid;
    request.type = type;
    const BYTE *bytes = static_cast<const BYTE *>(in);
    request.input.assign(bytes, bytes + inSize);
    request.outputSize = outSize;
    s->ihv.requests.push_back(request);
    DWORD answered = static_cast<DWORD>(s->ihv.response.size());
    if (answered > outSize) answered = outSize;
    if (answered) std::memcpy(out, s->ihv.response.data(), answered);
    *bytesReturned = answered;
    return done(*s, fn, ERROR_SUCCESS, guid);
}

DWORD WINAPI WlanSetSecuritySettings(HANDLE client, WLAN_SECURABLE_OBJECT object, LPCWSTR sddl) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanSetSecuritySettings";
    if (DWORD error = checkClient(*s, fn, client)) return done(*s, fn, error);
    if (object < wlan_secure_permit_list || object >= WLAN_SECURABLE_OBJECT_COUNT || !sddl)
        return done(*s, fn, ERROR_INVALID_PARAMETER);
    // Changing who may use a WLAN object is for administrators only.
    if (!win32::callerHasAdminRights()) return done(*s, fn, ERROR_ACCESS_DENIED);
    s->ihv.securitySettings.push_back({object, std::u16string(sddl)});
    return done(*s, fn, ERROR_SUCCESS);
}

DWORD WINAPI WlanReasonCodeToString(DWORD code, DWORD bufferSize, PWCHAR buffer, PVOID reserved) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanReasonCodeToString";
    if (DWORD scripted = s->scriptedFailure(fn)) return done(*s, fn, scripted);
    if (reserved || !buffer || bufferSize == 0) return done(*s, fn, ERROR_INVALID_PARAMETER);
    auto it = s->ihv.reasonTexts.find(code);
    if (it == s->ihv.reasonTexts.end()) return done(*s, fn, ERROR_INVALID_PARAMETER);
    // The text is cut to the buffer and always terminated.
    size_t length = it->second.size() < bufferSize ? it->second.size() : bufferSize - 1;
    std::memcpy(buffer, it->second.data(), length * sizeof(WCHAR));
    buffer[length] = 0;
    return done(*s, fn, ERROR_SUCCESS);
}
