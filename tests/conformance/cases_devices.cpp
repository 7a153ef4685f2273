// The device lists the library walks to find its adapter: setupapi's class
// lookup and device information sets, and iphlpapi's adapter list with its
// two-call size protocol.
#include <windows.h>

#include <iphlpapi.h>
#include <setupapi.h>

#include <cstring>
#include <vector>

#include "check.h"
#include "fixture.h"

namespace {

// {4d36e972-e325-11ce-bfc1-08002be10318}
const GUID kNetClass = {0x4d36e972, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

}  // namespace

KV_CASE(setup_class_lookup_by_name) {
    GUID list[2];
    std::memset(list, 0xCC, sizeof list);
    DWORD required = 77;
    // A name no class has: success with nothing found.
    CHECK(SetupDiClassGuidsFromNameA("KorvaneNoSuchClass", list, 2, &required));
    CHECK_EQ(required, 0u);
    // The count is optional.
    CHECK(SetupDiClassGuidsFromNameA("KorvaneNoSuchClass", list, 2, nullptr));

    // The network class; Wine's fresh prefix has no class named "Net".
    required = 77;
    SetLastError(0);
    BOOL tooSmall = SetupDiClassGuidsFromNameA("Net", list, 0, &required);
    CHECK_EQ_W(tooSmall, FALSE, TRUE);
    CHECK_EQ_W(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), 0u);
    CHECK_EQ_W(required, 1u, 0u);
    if (!fixture::underWine()) {
        CHECK(SetupDiClassGuidsFromNameA("net", list, 2, &required));
        CHECK_EQ(required, 1u);
        CHECK_MEM(&list[0], &kNetClass, sizeof(GUID));
    }
}

KV_CASE(setup_device_set_enumeration_errors) {
    SetLastError(0);
    CHECK(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT) == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    HDEVINFO set = SetupDiGetClassDevsA(&kNetClass, nullptr, nullptr, DIGCF_PRESENT);
    REQUIRE(set != INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA data;
    std::memset(&data, 0, sizeof data);
    SetLastError(0);
    CHECK(!SetupDiEnumDeviceInfo(set, 0, &data));  // cbSize not set
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    SetLastError(0);
    CHECK(!SetupDiEnumDeviceInfo(set, 0, nullptr));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    data.cbSize = sizeof data;
    DWORD count = 0;
    while (SetupDiEnumDeviceInfo(set, count, &data)) {
        CHECK_MEM(&data.ClassGuid, &kNetClass, sizeof(GUID));
        ++count;
    }
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    SetLastError(0);
    CHECK(!SetupDiEnumDeviceInfo(set, count + 100, &data));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    CHECK(SetupDiDestroyDeviceInfoList(set));
    SetLastError(0);
    CHECK(!SetupDiDestroyDeviceInfoList(INVALID_HANDLE_VALUE));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

KV_CASE(ip_adapter_list_size_protocol) {
    CHECK_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ULONG size = 0;
    DWORD first = GetAdaptersInfo(nullptr, &size);
    if (first == ERROR_NO_DATA) return;  // a machine without adapters
    CHECK_EQ(first, static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    REQUIRE(size >= sizeof(IP_ADAPTER_INFO));
    std::vector<BYTE> buffer(size + 64, 0xCC);
    ULONG tooSmall = size - 1;
    CHECK_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &tooSmall),
             static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    CHECK_EQ(tooSmall, size);
    CHECK_EQ(buffer[0], 0xCC);  // nothing written into a buffer that is too small
    ULONG enough = size;
    REQUIRE(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &enough) == ERROR_SUCCESS);
    // The entries chain inside the caller's buffer; each names its adapter
    // and has a hardware address of at most 8 bytes and at least one
    // address entry in dotted form.
    unsigned entries = 0;
    for (auto *a = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()); a; a = a->Next) {
        KV_ROW(a->AdapterName);
        REQUIRE(reinterpret_cast<BYTE *>(a) >= buffer.data() && reinterpret_cast<BYTE *>(a) < buffer.data() + size);
        CHECK(a->AdapterName[0] == '{');
        CHECK(a->AddressLength <= MAX_ADAPTER_ADDRESS_LENGTH);
        CHECK(std::strchr(a->IpAddressList.IpAddress.String, '.') != nullptr);
        ++entries;
        REQUIRE(entries < 64);
    }
    CHECK(entries >= 1u);
}

KV_CASE(setup_device_property_size_protocol) {
    HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    REQUIRE(set != INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA data;
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInfo(set, 0, &data)) {  // a machine without devices
        SetupDiDestroyDeviceInfoList(set);
        return;
    }
    // The size and type come back with ERROR_INSUFFICIENT_BUFFER, for no
    // buffer and for one a byte too small.
    DWORD type = 77, required = 0;
    SetLastError(0);
    CHECK(!SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, nullptr, 0, &required));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    CHECK_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    REQUIRE(required >= 3 && required < 4096);
    std::vector<BYTE> buffer(required + 8, 0xCC);
    DWORD again = 0;
    SetLastError(0);
    CHECK(!SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, buffer.data(), required - 1, &again));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    CHECK_EQ(again, required);
    CHECK(SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, buffer.data(), required, &again));
    // A list of texts ending in an empty one, exactly the size given.
    CHECK(buffer[0] != 0);
    CHECK_EQ(buffer[required - 1], 0);
    CHECK_EQ(buffer[required - 2], 0);
    CHECK_EQ(buffer[required], 0xCC);

    // A property the device does not have.
    SetLastError(0);
    if (!SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_FRIENDLYNAME, &type, buffer.data(),
                                           static_cast<DWORD>(buffer.size()), &again))
        CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    CHECK(SetupDiDestroyDeviceInfoList(set));
}
