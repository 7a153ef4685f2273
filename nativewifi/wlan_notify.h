// The library's notifications from the Windows WLAN service: what the
// automatic configuration (ACM), the media-specific module (MSM) and the
// adapter's IHV extension report about the selected adapter goes to the
// debug log, and scan failures, software radio changes and the driver's own
// IHV events become window messages for the caller's window:
//
//   WM_USER + 1  scan failed                 WM_USER + 5  IHV 0x80000004
//   WM_USER + 2  software radio on           WM_USER + 6  IHV 1..33, 0x80000005..0x80000010
//   WM_USER + 3  software radio off                       (wParam = the code)
//   WM_USER + 4  IHV 0x80000001 (lParam 0),  WM_USER + 7  IHV 0x80000003
//                0x80000000 (lParam 1)
//
// The manager creates the object on its first Init and registers it again
// after every Init. The callback runs on a thread of the WLAN service while
// the caller's thread makes exported calls: it reads only the notification
// and this object's own copies, and posts (never sends) its messages.
#pragma once
#include <windows.h>
#include <wlanapi.h>
#include "afx/afxmt.h"


class CNativeWiFiMgr;

typedef DWORD(WINAPI *PFN_WlanRegisterNotification)(HANDLE, DWORD, BOOL, WLAN_NOTIFICATION_CALLBACK, PVOID, PVOID,
                                                    PDWORD);
typedef DWORD(WINAPI *PFN_WlanReasonCodeToString)(DWORD, DWORD, PWCHAR, PVOID);

// The sources the library listens to: ACM, MSM and IHV.
constexpr DWORD kNotifySources = WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM |
                                 WLAN_NOTIFICATION_SOURCE_IHV;
static_assert(kNotifySources == 0x58, "ACM, MSM and IHV");

class CNativeWiFiNotify {
public:
    // Copies the interface GUID, looks up the WLAN functions (both stay null
    // without the module or the name) and registers at once. The manager,
    // handle field, interface record and module are borrowed.
    CNativeWiFiNotify(CNativeWiFiMgr *manager, HANDLE *clientHandle, const WLAN_INTERFACE_INFO *interfaceRecord,
                      HWND notifyWindow, HMODULE wlanApi);
    // Ends the registration (Unregister) unless that was done already.
    ~CNativeWiFiNotify();
    CNativeWiFiNotify(const CNativeWiFiNotify &) = delete;
    CNativeWiFiNotify &operator=(const CNativeWiFiNotify &) = delete;

    // The manager's Init bound another interface (or the same again).
    void AttachInterface(const WLAN_INTERFACE_INFO *interfaceRecord);
    // Registers NotificationCallback with the current handle; the result is
    // not looked at: without a registration nothing arrives.
    void RegisterNotifications();
    // Registers for no source with the current handle, which must still be
    // open, and logs the result. True when no registration names this
    // object any more: the service took the request, or nothing was ever
    // registered. The service waits for a callback in flight before it
    // answers.
    bool Unregister();
    // The client handle was closed, which ends its registration.
    void RegistrationEnded();

    // What the WLAN service calls; context is the registered object.
    static VOID WINAPI NotificationCallback(PWLAN_NOTIFICATION_DATA data, PVOID context);
    // Ignores null data and a context that is not this object.
    void HandleNotification(const WLAN_NOTIFICATION_DATA *data, const void *context);
    // Posts the message the driver's IHV event code stands for; 0.
    DWORD HandleIhvNotification(DWORD code, DWORD value);

    HWND NotifyWindow() const { return m_hNotifyWindow; }

private:
    void LoadNotifyFunctions();
    bool OnInterface(const GUID &guid) const;
    void HandleAcm(const WLAN_NOTIFICATION_DATA &data);
    void HandleMsm(const WLAN_NOTIFICATION_DATA &data);
    void Post(UINT message, WPARAM wParam, LPARAM lParam) const;
    void LogConnectionData(const WLAN_NOTIFICATION_DATA &data);
    void LogMsmData(const WLAN_NOTIFICATION_DATA &data);
    void LogReasonCode(DWORD reasonCode);

    [[maybe_unused]] CNativeWiFiMgr *m_pManager = nullptr;
    HMODULE m_hWlanApi = nullptr;
    PFN_WlanRegisterNotification m_fnWlanRegisterNotification = nullptr;
    PFN_WlanReasonCodeToString m_fnWlanReasonCodeToString = nullptr;
    HANDLE *m_phClient = nullptr;
    const WLAN_INTERFACE_INFO *m_pInterface = nullptr;
    // Rewritten by the caller's thread in Init while the service's thread
    // compares against it: guarded so that a comparison never sees half a
    // GUID.
    mutable CCriticalSection m_guidLock;
    GUID m_InterfaceGuid{};
    HWND m_hNotifyWindow = nullptr;
    // A registration the service took and that was not ended since.
    bool m_bRegistered = false;
};
