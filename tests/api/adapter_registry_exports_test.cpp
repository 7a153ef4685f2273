// Adapter discovery and registry values as the caller reaches them: by
// name, on a machine with HWID.ini beside the calling program.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/replacement_driver.h"
#include "korvane_library.h"
#include "platform/adapter_record.h"

using kvtest::KorvaneLibrary;
using kvtest::call;

namespace {

using GetAvailableAdaptersFn = LONG(AdapterList *, LONG);
using IsDeviceExistFn = LONG(const AdapterRecord *);
using GetDriverPathFn = LONG(const AdapterRecord *, LPSTR);
using ReadRegValueFn = LONG(HKEY, LPCSTR, LPCSTR, LPDWORD, LPBYTE, LPDWORD);
using WriteRegValueFn = LONG(HKEY, LPCSTR, LPCSTR, const BYTE *, DWORD, DWORD);

void writeHwid(sim::Machine &m, const std::string &body) { m.files.write(m.programDirectory() + "HWID.ini", body); }

// The search caches the HWID table until KOVA_DeInitial, as the caller's
// last call releases it.
struct DeInitialAtEnd {
    KorvaneLibrary &lib;
    ~DeInitialAtEnd() { call<void()>(lib, "KOVA_DeInitial"); }
};

std::vector<BYTE> listBuffer(LONG capacity) { return std::vector<BYTE>(4 + capacity * sizeof(AdapterRecord), 0xCC); }

TEST(AdapterExports, FindTheAdapterCheckItAndFindItsDriver) {
    sim::Machine m;
    sim::driver::addMakerAdapter(m);
    writeHwid(m, "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
    KorvaneLibrary lib(m);
    DeInitialAtEnd release{lib};
    auto buffer = listBuffer(4);
    auto *list = reinterpret_cast<AdapterList *>(buffer.data());
    ASSERT_EQ(call<GetAvailableAdaptersFn>(lib, "KOVA_GetAvailableAdapters", list, 4), 1);
    ASSERT_EQ(list->nCount, 1);
    AdapterRecord record;
    std::memcpy(&record, buffer.data() + 4, sizeof(record));
    EXPECT_STREQ(record.szDriverInstance, "0007");
    EXPECT_EQ(record.nModelIndex, 4);

    EXPECT_EQ(call<IsDeviceExistFn>(lib, "KOVA_IsDeviceExist", &record), 1);
    char path[256];
    EXPECT_EQ(call<GetDriverPathFn>(lib, "KOVA_GetDriverPath", &record, path), 1);
    EXPECT_STREQ(path, "C:\\Windows\\system32\\DRIVERS\\quwlan.sys");

    m.adapters.front()->deviceOpens = false;
    EXPECT_EQ(call<IsDeviceExistFn>(lib, "KOVA_IsDeviceExist", &record), 0);
    EXPECT_EQ(call<IsDeviceExistFn>(lib, "KOVA_IsDeviceExist", nullptr), 0);
    EXPECT_EQ(call<GetDriverPathFn>(lib, "KOVA_GetDriverPath", nullptr, path), -99);
}

// A device path that fills its 64-byte field has no terminator: it names no
// device, and nothing after the field is read as part of it. (Real paths
// are 42 characters; the machine here has a device of exactly 64.)
TEST(AdapterExports, DevicePathWithoutTerminatorNamesNoDevice) {
    sim::Machine m;
    m.setWindows(5, 1, 2600);
    sim::driver::addMakerAdapter(m);
    sim::Adapter wide;
    wide.netCfgInstanceId = "{" + std::string(58, '7') + "}";
    wide.driverInstance = "0011";
    sim::Adapter &a = sim::driver::addMakerAdapter(m, wide);
    ASSERT_EQ(a.devicePath().size(), sizeof(AdapterRecord::szDevicePath));
    KorvaneLibrary lib(m);
    DeInitialAtEnd release{lib};
    AdapterRecord record;
    std::memset(&record, 'x', sizeof(record));  // no terminator anywhere
    std::memcpy(record.szDevicePath, a.devicePath().data(), sizeof(record.szDevicePath));
    EXPECT_EQ(call<IsDeviceExistFn>(lib, "KOVA_IsDeviceExist", &record), 0);

    // Selecting it is refused as a gone device, and the earlier selection
    // stays; once accepted, the guards would test a path cut to 63.
    ASSERT_EQ(call<LONG(LPCSTR, HWND)>(lib, "KOVA_Initial", KORVANE_CALLER_TAG, static_cast<HWND>(nullptr)), -107);
    AdapterRecord first{};
    std::strcpy(first.szDevicePath, m.adapters.front()->devicePath().c_str());
    std::strcpy(first.szDriverInstance, m.adapters.front()->driverInstance.c_str());
    ASSERT_EQ(call<LONG(const AdapterRecord *, LONG, LONG)>(lib, "KOVA_AdapterSelect", &first, 0, 0), 1);
    EXPECT_EQ(call<LONG(const AdapterRecord *, LONG, LONG)>(lib, "KOVA_AdapterSelect", &record, 0, 0), -9);
    BYTE mac[6] = {};
    EXPECT_EQ(call<LONG(LPBYTE)>(lib, "KOVA_GetMacAddrs", mac), 1);
    EXPECT_EQ(mac[5], 1) << "still the first adapter";
}

TEST(AdapterExports, CapacityOneWithTwoAdapters) {
    sim::Machine m;
    sim::driver::addMakerAdapter(m);
    sim::Adapter second;
    second.driverInstance = "0011";
    second.netCfgInstanceId = "{33333333-2222-3333-4444-555555555555}";
    sim::driver::addMakerAdapter(m, second);
    writeHwid(m, "[QN1300]\r\nDeviceID_1=VEN_1814\r\n");
    KorvaneLibrary lib(m);
    DeInitialAtEnd release{lib};
    auto buffer = listBuffer(2);
    auto *list = reinterpret_cast<AdapterList *>(buffer.data());
    EXPECT_EQ(call<GetAvailableAdaptersFn>(lib, "KOVA_GetAvailableAdapters", list, 1), -10);
    EXPECT_EQ(list->nCount, 2);
    for (size_t i = 4 + sizeof(AdapterRecord); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCC) << i;
}

TEST(AdapterExports, NoHwidFileFindsNothing) {
    sim::Machine m;
    sim::driver::addMakerAdapter(m);
    KorvaneLibrary lib(m);
    DeInitialAtEnd release{lib};
    auto buffer = listBuffer(1);
    auto *list = reinterpret_cast<AdapterList *>(buffer.data());
    EXPECT_EQ(call<GetAvailableAdaptersFn>(lib, "KOVA_GetAvailableAdapters", list, 1), 1);
    EXPECT_EQ(list->nCount, 0);
}

const char kRadioKey[] = "SOFTWARE\\Quenta\\Radio";

TEST(RegistryExports, WriteAndReadBack) {
    sim::Machine m;
    KorvaneLibrary lib(m);
    const char *key = kRadioKey;
    const char psk[] = "passphrase1";
    EXPECT_EQ(call<WriteRegValueFn>(lib, "KOVA_WriteRegValue", HKEY_LOCAL_MACHINE, key, "WPAPSK",
                                    reinterpret_cast<const BYTE *>(psk), static_cast<DWORD>(REG_SZ),
                                    static_cast<DWORD>(sizeof(psk) - 1)),
              1);
    auto stored = m.registry.stringValue("HKLM\\SOFTWARE\\Quenta\\Radio", "WPAPSK");
    ASSERT_TRUE(stored);
    EXPECT_NE(*stored, psk);
    char out[256] = {};
    DWORD type = 0, length = sizeof(out);
    EXPECT_EQ(call<ReadRegValueFn>(lib, "KOVA_ReadRegValue", HKEY_LOCAL_MACHINE, key, "WPAPSK", &type,
                                   reinterpret_cast<LPBYTE>(out), &length),
              1);
    EXPECT_STREQ(out, psk);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(call<ReadRegValueFn>(lib, "KOVA_ReadRegValue", HKEY_LOCAL_MACHINE, key, "Missing", &type,
                                   reinterpret_cast<LPBYTE>(out), &length),
              -5);
}

TEST(RegistryExports, DeniedWriteWithoutTheService) {
    // A standard user on Windows 7 whose settings do not allow the service.
    sim::Machine limited;
    limited.setStandardUser();
    kvtest::writeSettings(limited, "AllowStandardUserSetAdvance=0\r\n");
    KorvaneLibrary limitedLib(limited);
    DWORD one = 1;
    EXPECT_EQ(call<WriteRegValueFn>(limitedLib, "KOVA_WriteRegValue", HKEY_LOCAL_MACHINE, kRadioKey, "Channel",
                                    reinterpret_cast<const BYTE *>(&one), static_cast<DWORD>(REG_DWORD),
                                    static_cast<DWORD>(4)),
              -4);
}

}  // namespace
