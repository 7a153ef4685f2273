// The WLAN client functions as the library calls them: opening and closing
// client handles, listing the interfaces, registering for notifications and
// the hosted network's start and stop. Wine answers the handle and interface
// calls; its notification registration is a stub and it has no hosted
// network, so those cases state what Windows documents and are not run
// under Wine. The hosted-network functions are looked up by name, as the
// library does (not every SDK declares them).
#include <windows.h>

#include <wlanapi.h>

#include <cstring>

#include "check.h"
#include "fixture.h"

namespace {

class Client {
public:
    Client() { result = WlanOpenHandle(2, nullptr, &version, &handle); }
    ~Client() {
        if (handle) WlanCloseHandle(handle, nullptr);
    }
    DWORD result;
    DWORD version = 0;
    HANDLE handle = nullptr;
};

HANDLE const kNeverOpened = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x4321));

VOID WINAPI IgnoreNotification(PWLAN_NOTIFICATION_DATA, PVOID) {}

typedef DWORD(WINAPI *StateFunction)(HANDLE, PDWORD, PVOID);
typedef DWORD(WINAPI *QueryStatusFunction)(HANDLE, PVOID *, PVOID);
constexpr DWORD kHostedIdle = 1, kHostedActive = 2;
constexpr DWORD kNotificationSourceAcm = 0x08, kNotificationSourceMsm = 0x10;

struct Hosted {
    Hosted() {
        wlanapi = LoadLibraryA("wlanapi.dll");
        if (!wlanapi) return;
        start = reinterpret_cast<StateFunction>(reinterpret_cast<void *>(GetProcAddress(wlanapi, "WlanHostedNetworkStartUsing")));
        stop = reinterpret_cast<StateFunction>(reinterpret_cast<void *>(GetProcAddress(wlanapi, "WlanHostedNetworkStopUsing")));
        status = reinterpret_cast<QueryStatusFunction>(
            reinterpret_cast<void *>(GetProcAddress(wlanapi, "WlanHostedNetworkQueryStatus")));
    }
    // The hosted network's state (the first field of its status), 0 when it
    // cannot be read.
    DWORD state(HANDLE client) const {
        PVOID block = nullptr;
        if (status(client, &block, nullptr) != ERROR_SUCCESS || !block) return 0;
        DWORD value;
        std::memcpy(&value, block, sizeof value);
        WlanFreeMemory(block);
        return value;
    }
    ~Hosted() {
        if (wlanapi) FreeLibrary(wlanapi);
    }
    HMODULE wlanapi = nullptr;
    StateFunction start = nullptr, stop = nullptr;
    QueryStatusFunction status = nullptr;
};

}  // namespace

KV_CASE(wlan_handles_open_and_close) {
    Client two;
    CHECK_EQ(two.result, static_cast<DWORD>(ERROR_SUCCESS));
    CHECK(two.handle != nullptr);
    CHECK_EQ(two.version, 2u);
    DWORD version = 0;
    HANDLE other = nullptr;
    CHECK_EQ(WlanOpenHandle(1, nullptr, &version, &other), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(version, 1u);
    CHECK(other != two.handle);
    CHECK_EQ(WlanCloseHandle(other, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(WlanCloseHandle(other, nullptr), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    const struct {
        const char *name;
        DWORD clientVersion;
        PVOID reserved;
        bool versionOut, handleOut;
        DWORD expected;
    } rows[] = {
        {"reserved not null", 2, &version, true, true, ERROR_INVALID_PARAMETER},
        {"no version out", 2, nullptr, false, true, ERROR_INVALID_PARAMETER},
        {"no handle out", 2, nullptr, true, false, ERROR_INVALID_PARAMETER},
        {"client version 3", 3, nullptr, true, true, ERROR_NOT_SUPPORTED},
        {"client version 0", 0, nullptr, true, true, ERROR_NOT_SUPPORTED},
    };
    for (const auto &row : rows) {
        KV_ROW(row.name);
        HANDLE h = nullptr;
        CHECK_EQ(WlanOpenHandle(row.clientVersion, row.reserved, row.versionOut ? &version : nullptr,
                                row.handleOut ? &h : nullptr),
                 row.expected);
        CHECK(h == nullptr);
    }
    CHECK_EQ(WlanCloseHandle(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CHECK_EQ(WlanCloseHandle(two.handle, &version), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CHECK_EQ(WlanCloseHandle(kNeverOpened, nullptr), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

KV_CASE(wlan_interface_list) {
    Client c;
    REQUIRE(c.result == ERROR_SUCCESS);
    PWLAN_INTERFACE_INFO_LIST list = nullptr;
    CHECK_EQ(WlanEnumInterfaces(c.handle, nullptr, &list), static_cast<DWORD>(ERROR_SUCCESS));
    REQUIRE(list != nullptr);
    CHECK(list->dwNumberOfItems < 64u);
    WlanFreeMemory(list);
    list = nullptr;
    CHECK_EQ(WlanEnumInterfaces(c.handle, nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CHECK_EQ(WlanEnumInterfaces(kNeverOpened, nullptr, &list), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CHECK(list == nullptr);
}

KV_CASE(wlan_notification_registration) {
    SKIP_UNDER_WINE("WlanRegisterNotification is a stub");
    Client c;
    REQUIRE(c.result == ERROR_SUCCESS);
    DWORD previous = 77;
    // Sources need a callback; none unregisters without one.
    CHECK_EQ(WlanRegisterNotification(c.handle, kNotificationSourceAcm, TRUE, nullptr, nullptr, nullptr, &previous),
             static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CHECK_EQ(WlanRegisterNotification(c.handle, kNotificationSourceAcm | kNotificationSourceMsm, TRUE,
                                      &IgnoreNotification, nullptr, nullptr, &previous),
             static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(previous, 0u);
    CHECK_EQ(WlanRegisterNotification(c.handle, 0, TRUE, nullptr, nullptr, nullptr, &previous),
             static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(previous, kNotificationSourceAcm | kNotificationSourceMsm);
    CHECK_EQ(WlanRegisterNotification(kNeverOpened, 0, TRUE, nullptr, nullptr, nullptr, nullptr),
             static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CHECK_EQ(WlanRegisterNotification(c.handle, 0, TRUE, nullptr, nullptr, &previous, nullptr),
             static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

KV_CASE(wlan_hosted_network_start_is_per_handle) {
    SKIP_UNDER_WINE("Wine's wlanapi has no hosted network");
    Hosted hosted;
    REQUIRE(hosted.start && hosted.stop && hosted.status);
    Client a, b;
    REQUIRE(a.result == ERROR_SUCCESS && b.result == ERROR_SUCCESS);
    DWORD reason = 77;
    CHECK_EQ(hosted.start(nullptr, &reason, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CHECK_EQ(hosted.start(a.handle, &reason, &reason), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CHECK_EQ(hosted.start(kNeverOpened, &reason, nullptr), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // No key and no settings were given: the service uses its own.
    CHECK_EQ(hosted.start(a.handle, &reason, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(hosted.state(a.handle), kHostedActive);
    // A handle that did not start it cannot stop it.
    CHECK_EQ(hosted.stop(b.handle, &reason, nullptr), static_cast<DWORD>(ERROR_INVALID_STATE));
    CHECK_EQ(hosted.state(b.handle), kHostedActive);
    // Closing the handle that started it stops it.
    CHECK_EQ(WlanCloseHandle(a.handle, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    a.handle = nullptr;
    CHECK_EQ(hosted.state(b.handle), kHostedIdle);

    CHECK_EQ(hosted.start(b.handle, &reason, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(hosted.stop(b.handle, &reason, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(hosted.state(b.handle), kHostedIdle);
}
