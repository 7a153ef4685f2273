// Adapter discovery on the library's code: the HWID table, the search and
// its records, the virtual miniport, driver files and connection names.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/replacement_driver.h"
#include "library_state_fixture.h"
#include "platform/adapter_discovery.h"

namespace {

const char kDefaultHwid[] = "[QN1300]\r\nDeviceID_1=pci\\ven_1814&dev_0781\r\n";
const char kDefaultGuid[] = "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9}";

// An adapter list with room for capacity records, prefilled with a
// sentinel so that what was not written shows, and guard bytes after it.
class ListBuffer {
public:
    explicit ListBuffer(LONG capacity) : capacity_(capacity), bytes_(AdapterListSize(capacity) + kGuard, kSentinel) {}
    AdapterList *list() { return reinterpret_cast<AdapterList *>(bytes_.data()); }
    LONG count() const {
        LONG n;
        std::memcpy(&n, bytes_.data(), sizeof(n));
        return n;
    }
    AdapterRecord record(LONG i) const {
        AdapterRecord r;
        std::memcpy(&r, bytes_.data() + sizeof(LONG) + i * sizeof(AdapterRecord), sizeof(r));
        return r;
    }
    // Bytes from record number `from` to the end are all still the sentinel.
    bool untouchedFrom(LONG from) const {
        for (size_t i = sizeof(LONG) + from * sizeof(AdapterRecord); i < bytes_.size(); ++i)
            if (bytes_[i] != kSentinel) return false;
        return true;
    }

private:
    static constexpr size_t kGuard = 64;
    static constexpr BYTE kSentinel = 0xCC;
    LONG capacity_;
    std::vector<BYTE> bytes_;
};

// A record field's text, never read past the field.
template <size_t N> std::string text(const CHAR (&field)[N]) { return std::string(field, strnlen(field, N)); }

AdapterRecord defaultAdapterRecord() {
    AdapterRecord r;
    std::memset(&r, 0, sizeof(r));
    std::strcpy(r.szName, "Quenta 802.11n Wireless LAN Card");
    std::strcpy(r.szHardwareIdPattern, "PCI\\VEN_1814&DEV_0781");
    std::strcpy(r.szDriverInstance, "0007");
    std::strcpy(r.szDevicePath, (std::string("\\\\.\\") + kDefaultGuid).c_str());
    std::strcpy(r.szNetCfgInstanceId, kDefaultGuid);
    std::strcpy(r.szNtDeviceName, (std::string("\\Device\\") + kDefaultGuid).c_str());
    std::strcpy(r.szLocation, "PCI bus 3, device 0, function 0");
    std::strcpy(r.szManufacturer, "Quenta");
    r.nModelIndex = MODEL_QN1300;
    return r;
}

sim::Adapter secondAdapter() {
    sim::Adapter a;
    a.hardwareIds = {"USB\\VID_148F&PID_2870&REV_0101", "USB\\VID_148F&PID_2870"};
    a.friendlyName = "Quenta USB Wireless #2";
    a.driverInstance = "0012";
    a.netCfgInstanceId = "{11111111-2222-3333-4444-555555555555}";
    a.connectionName = "Wireless Network Connection 2";
    a.location = "Port_#0002.Hub_#0004";
    return a;
}

class DiscoveryTest : public kvtest::LibraryStateTest {};

TEST_F(DiscoveryTest, MatchingDeviceFillsItsRecordByteForByte) {
    sim::driver::addMakerAdapter(machine);
    writeHwidIni(kDefaultHwid);
    ListBuffer buffer(2);
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 2), 1);
    ASSERT_EQ(buffer.count(), 1);
    AdapterRecord expected = defaultAdapterRecord(), got = buffer.record(0);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0)
        << "name '" << text(got.szName) << "' pattern '" << text(got.szHardwareIdPattern) << "' path '" << text(got.szDevicePath) << "'";
    EXPECT_TRUE(buffer.untouchedFrom(1));
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> GetAvailableAdapters()\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- GetAvailableAdapters(), Available adapter number = 1\n"));
}

TEST_F(DiscoveryTest, FriendlyNameIsTheNameWhenThereIsOne) {
    sim::Adapter a = secondAdapter();
    sim::driver::addMakerAdapter(machine, a);
    writeHwidIni("[QN1100USB]\r\nDeviceID_1=USB\\VID_148F&PID_2870\r\n");
    ListBuffer buffer(1);
    ASSERT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
    AdapterRecord r = buffer.record(0);
    EXPECT_EQ(text(r.szName), "Quenta USB Wireless #2");
    EXPECT_EQ(text(r.szFriendlyName), "Quenta USB Wireless #2");
    EXPECT_EQ(text(r.szDriverInstance), "0012");
    EXPECT_EQ(r.nModelIndex, MODEL_QN1100USB);
}

TEST_F(DiscoveryTest, MoreAdaptersThanRoomGivesMinusTenWithTheCount) {
    sim::driver::addMakerAdapter(machine);
    sim::Adapter b;
    b.driverInstance = "0008";
    b.netCfgInstanceId = "{22222222-2222-3333-4444-555555555555}";
    sim::driver::addMakerAdapter(machine, b);
    writeHwidIni(kDefaultHwid);
    ListBuffer one(1);
    EXPECT_EQ(GetAvailableAdapters(one.list(), 1), -10);
    EXPECT_EQ(one.count(), 2);
    EXPECT_EQ(text(one.record(0).szDriverInstance), "0007");
    EXPECT_TRUE(one.untouchedFrom(1));
    EXPECT_FALSE(machine.debug.contains("Available adapter number"));

    ListBuffer none(0);
    EXPECT_EQ(GetAvailableAdapters(none.list(), 0), -10);
    EXPECT_EQ(none.count(), 2);
    EXPECT_TRUE(none.untouchedFrom(0));

    ListBuffer enough(2);
    EXPECT_EQ(GetAvailableAdapters(enough.list(), 2), 1);
    EXPECT_EQ(text(enough.record(1).szDriverInstance), "0008");
}

TEST_F(DiscoveryTest, OnlyPresentDevicesThatOpenAreListed) {
    const struct {
        const char *name;
        bool present, opens;
        LONG listed;
    } rows[] = {{"present, driver started", true, true, 1},
                {"driver not started", true, false, 0},
                {"unplugged", false, true, 0}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        sim::ScopedMachine scope(m);
        sim::Adapter a;
        a.present = row.present;
        a.deviceOpens = row.opens;
        sim::driver::addMakerAdapter(m, a);
        m.files.write(m.programDirectory() + "HWID.ini", kDefaultHwid);
        ReleaseHwidTable();
        ListBuffer buffer(1);
        EXPECT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
        EXPECT_EQ(buffer.count(), row.listed);
    }
}

TEST_F(DiscoveryTest, NoAdapterOfTheMakerGivesCountZeroAndSuccess) {
    sim::Adapter other;
    other.hardwareIds = {"PCI\\VEN_8086&DEV_4232"};
    sim::driver::addMakerAdapter(machine, other);
    writeHwidIni(kDefaultHwid);
    ListBuffer buffer(1);
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_TRUE(machine.debug.contains("[Korvane] No Available Adapter\n"));
    EXPECT_TRUE(buffer.untouchedFrom(0));
}

TEST_F(DiscoveryTest, DeviceMatchingTwoPatternsIsListedOncePerPattern) {
    sim::driver::addMakerAdapter(machine);
    writeHwidIni("[QN16]\r\nDeviceID_1=VEN_1814\r\n[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
    ListBuffer buffer(2);
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 2), 1);
    ASSERT_EQ(buffer.count(), 2);
    EXPECT_EQ(text(buffer.record(0).szHardwareIdPattern), "VEN_1814");
    EXPECT_EQ(buffer.record(0).nModelIndex, MODEL_QN16);
    EXPECT_EQ(buffer.record(1).nModelIndex, MODEL_QN1300);
}

TEST_F(DiscoveryTest, SystemFailures) {
    sim::driver::addMakerAdapter(machine);
    writeHwidIni(kDefaultHwid);
    ListBuffer buffer(1);
    machine.deviceClassLookupFails = true;
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 1), -99);
    EXPECT_EQ(GetVMPortStatus(nullptr), -99);
    machine.deviceClassLookupFails = false;
    machine.deviceListFails = true;
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 1), -7);
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_EQ(GetVMPortStatus(nullptr), -7);
    EXPECT_EQ(GetAvailableAdapters(nullptr, 1), 0);
    EXPECT_EQ(machine.handles.openCount(), 0u);
}

TEST_F(DiscoveryTest, LongDevicePropertiesAreCutToTheirFields) {
    sim::Adapter a;
    a.friendlyName = std::string(300, 'F');
    a.location = std::string(400, 'L');
    a.manufacturer = std::string(255, 'M');
    sim::driver::addMakerAdapter(machine, a);
    writeHwidIni(kDefaultHwid);
    ListBuffer buffer(1);
    ASSERT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
    AdapterRecord r = buffer.record(0);
    EXPECT_EQ(text(r.szName), std::string(63, 'F'));
    EXPECT_EQ(text(r.szFriendlyName), std::string(255, 'F'));
    EXPECT_EQ(text(r.szLocation), std::string(255, 'L'));
    EXPECT_EQ(text(r.szManufacturer), std::string(255, 'M'));
    EXPECT_EQ(r.nModelIndex, MODEL_QN1300);
}

TEST_F(DiscoveryTest, DriverInstanceThatDoesNotFitIsNotCut) {
    // A cut instance would name another adapter's driver key; the record is
    // left without one, so its device path cannot be built and it is not
    // listed.
    sim::Adapter a;
    a.driverInstance = "000012345";
    sim::driver::addMakerAdapter(machine, a);
    writeHwidIni(kDefaultHwid);
    ListBuffer buffer(1);
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
    EXPECT_EQ(buffer.count(), 0);
}

// ---- the HWID table ---------------------------------------------------------

TEST_F(DiscoveryTest, HwidTableReadsSectionsInModelOrderAndStopsAtAGap) {
    writeHwidIni(
        "[QN1410]\r\nDeviceID_1=pci\\ven_aaaa\r\n"
        "[QN1100]\r\nDeviceID_1=PCI\\VEN_1\r\nDeviceID_3=PCI\\VEN_3\r\n"  // no key 2: key 3 is not read
        "[QN17]\r\nDeviceID_1=\r\nDeviceID_2=PCI\\VEN_17\r\n"             // an empty key ends the section
        "[QN1320]\r\nDeviceID_1=usb\\vid_1&pid_2\r\nDeviceID_2=USB\\VID_3\r\n");
    ListBuffer buffer(8);
    EXPECT_EQ(LoadHwidTable(buffer.list(), 8), 4);
    ASSERT_EQ(buffer.count(), 4);
    const struct {
        const char *pattern;
        LONG model;
    } expected[] = {{"PCI\\VEN_1", MODEL_QN1100},
                    {"USB\\VID_1&PID_2", MODEL_QN1320},
                    {"USB\\VID_3", MODEL_QN1320},
                    {"PCI\\VEN_AAAA", MODEL_QN1410}};
    for (LONG i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].pattern);
        AdapterRecord r = buffer.record(i);
        EXPECT_EQ(text(r.szHardwareIdPattern), expected[i].pattern);
        EXPECT_EQ(r.nModelIndex, expected[i].model);
        EXPECT_EQ(r.szName[0], 0);
        EXPECT_EQ(r.szDevicePath[0], 0);
    }
    EXPECT_TRUE(buffer.untouchedFrom(4));
}

TEST_F(DiscoveryTest, HwidTableBeyondItsRoom) {
    writeHwidIni("[QN16]\r\nDeviceID_1=A\r\nDeviceID_2=B\r\nDeviceID_3=C\r\n");
    ListBuffer buffer(2);
    EXPECT_EQ(LoadHwidTable(buffer.list(), 2), -10);
    EXPECT_EQ(buffer.count(), 3);
    EXPECT_EQ(text(buffer.record(1).szHardwareIdPattern), "B");
    EXPECT_TRUE(buffer.untouchedFrom(2));

    machine.files.remove(machine.programDirectory() + "HWID.ini");
    ListBuffer empty(1);
    EXPECT_EQ(LoadHwidTable(empty.list(), 1), 0);
    EXPECT_EQ(empty.count(), 0);
}

TEST_F(DiscoveryTest, HwidCacheHoldsExactlyItsPatternsUntilReleased) {
    sim::driver::addMakerAdapter(machine);
    writeHwidIni("[QN16]\r\nDeviceID_1=NOMATCH_1\r\nDeviceID_2=NOMATCH_2\r\nDeviceID_3=VEN_1814&DEV_0781\r\n");
    ListBuffer buffer(1);
    ASSERT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
    EXPECT_EQ(buffer.count(), 1);
    ASSERT_TRUE(gVar.bHwidTableLoaded);
    ASSERT_NE(gVar.pHwidTable, nullptr);
    EXPECT_EQ(gVar.pHwidTable->nCount, 3);

    // A change to the file is seen only after the cache is released.
    writeHwidIni("[QN16]\r\nDeviceID_1=NOMATCH\r\n");
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
    EXPECT_EQ(buffer.count(), 1);
    ReleaseHwidTable();
    EXPECT_FALSE(gVar.bHwidTableLoaded);
    EXPECT_EQ(gVar.pHwidTable, nullptr);
    EXPECT_EQ(GetAvailableAdapters(buffer.list(), 1), 1);
    EXPECT_EQ(buffer.count(), 0);
}

// ---- device paths and the class key -------------------------------------------

TEST_F(DiscoveryTest, DevicePathsFromTheDriverKey) {
    sim::driver::addMakerAdapter(machine);
    char path[64], id[64], nt[256];
    EXPECT_EQ(BuildDevicePath("0007", path, sizeof(path)), 1);
    EXPECT_EQ(std::string(path), std::string("\\\\.\\") + kDefaultGuid);
    EXPECT_EQ(BuildNtDeviceName("0007", id, sizeof(id), nt, sizeof(nt)), 1);
    EXPECT_STREQ(id, kDefaultGuid);
    EXPECT_EQ(std::string(nt), std::string("\\Device\\") + kDefaultGuid);
    EXPECT_EQ(IsDeviceExist(path), 1);
    EXPECT_EQ(IsDeviceExist("\\\\.\\{00000000-0000-0000-0000-000000000000}"), 0);
    EXPECT_EQ(IsDeviceExist(""), 0);
    EXPECT_EQ(IsDeviceExist(nullptr), 0);

    EXPECT_EQ(BuildDevicePath("0099", path, sizeof(path)), 0);
    EXPECT_STREQ(path, "");
    // An identifier too long for the field is not cut into another path.
    machine.registry.setString(std::string(sim::kNetClassKey) + "\\0009", "NetCfgInstanceId", std::string(70, 'x'));
    EXPECT_EQ(BuildDevicePath("0009", path, sizeof(path)), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(BuildNtDeviceName("0009", id, sizeof(id), nt, sizeof(nt)), 0);
    EXPECT_STREQ(id, "");
    EXPECT_STREQ(nt, "");

    char root[kClassKeyRootSize];
    GetClassKeyRoot(root);
    EXPECT_STREQ(root, "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\");
}

TEST_F(DiscoveryTest, Windows9xUsesTheServicesClassKey) {
    machine.setWindows(4, 10, 2222);
    start();
    machine.registry.setString("HKLM\\SYSTEM\\CurrentControlSet\\Services\\Class\\Net\\0003", "DeviceVxDs",
                               "QUWLAN.VXD");
    char path[64], id[64], nt[256], root[kClassKeyRootSize];
    EXPECT_EQ(BuildDevicePath("0003", path, sizeof(path)), 1);
    EXPECT_STREQ(path, "\\\\.\\QUWLAN.VXD");
    EXPECT_EQ(BuildNtDeviceName("0003", id, sizeof(id), nt, sizeof(nt)), 0);
    GetClassKeyRoot(root);
    EXPECT_STREQ(root, "SYSTEM\\CurrentControlSet\\Services\\Class\\Net\\");
}

// ---- the virtual Wi-Fi miniport -------------------------------------------------

sim::Adapter virtualMiniport(bool opens) {
    sim::Adapter a;
    a.hardwareIds = {"{5d624f94-8850-40c3-a3fa-a4fd2080baf3}\\vwifimp"};
    a.deviceDescription = "Microsoft Virtual WiFi Miniport Adapter";
    a.friendlyName = "";
    a.manufacturer = "Microsoft";
    a.location = "";
    a.driverInstance = "0017";
    a.netCfgInstanceId = "{99999999-8888-7777-6666-555555555555}";
    a.serviceName = "vwifimp";
    a.driverFile = "system32\\DRIVERS\\vwifimp.sys";
    a.deviceOpens = opens;
    return a;
}

TEST_F(DiscoveryTest, VirtualMiniportStates) {
    sim::driver::addMakerAdapter(machine);
    EXPECT_EQ(GetVMPortStatus(nullptr), 2);

    sim::driver::addMakerAdapter(machine, virtualMiniport(false));
    EXPECT_EQ(GetVMPortStatus(nullptr), 0);
    machine.adapters.back()->deviceOpens = true;

    AdapterRecord record;
    std::memset(&record, 0x5A, sizeof(record));
    std::strcpy(record.szHardwareIdPattern, "KEEP");
    std::strcpy(record.szNtDeviceName, "KEEP");
    record.nModelIndex = 7;
    EXPECT_EQ(GetVMPortStatus(&record), 1);
    EXPECT_EQ(text(record.szName), "Microsoft Virtual WiFi Miniport Adapter");
    EXPECT_EQ(text(record.szFriendlyName), "");
    EXPECT_EQ(text(record.szDriverInstance), "0017");
    EXPECT_EQ(text(record.szLocation), "");
    EXPECT_EQ(text(record.szManufacturer), "Microsoft");
    EXPECT_EQ(text(record.szDevicePath), "\\\\.\\{99999999-8888-7777-6666-555555555555}");
    EXPECT_EQ(text(record.szNetCfgInstanceId), "{99999999-8888-7777-6666-555555555555}");
    EXPECT_EQ(text(record.szHardwareIdPattern), "KEEP");
    EXPECT_EQ(text(record.szNtDeviceName), "KEEP");
    EXPECT_EQ(record.nModelIndex, 7);

    // Only the whole identifier counts, not one that merely contains it.
    sim::Machine other;
    sim::ScopedMachine scope(other);
    sim::Adapter lookalike = virtualMiniport(true);
    lookalike.hardwareIds = {"{5D624F94-8850-40C3-A3FA-A4FD2080BAF3}\\VWIFIMP_EXTRA"};
    sim::driver::addMakerAdapter(other, lookalike);
    EXPECT_EQ(GetVMPortStatus(nullptr), 2);
}

// ---- driver files ----------------------------------------------------------------

TEST_F(DiscoveryTest, DriverPathFromTheServiceImagePath) {
    const char *serviceKey = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\quwlan";
    const struct {
        const char *imagePath;
        const char *file;  // created on the machine; null: none
        LONG result;
        const char *expected;
    } rows[] = {
        {"system32\\DRIVERS\\quwlan.sys", nullptr, 1, "C:\\Windows\\system32\\DRIVERS\\quwlan.sys"},
        {"\\SystemRoot\\System32\\drivers\\qu2.sys", "C:\\Windows\\System32\\drivers\\qu2.sys", 1,
         "C:\\Windows\\System32\\drivers\\qu2.sys"},
        {"\\systemroot\\qu3.sys", "C:\\Windows\\qu3.sys", 1, "C:\\Windows\\qu3.sys"},
        {"%SystemRoot%\\system32\\qu4.sys", "C:\\Windows\\system32\\qu4.sys", 1, "C:\\Windows\\system32\\qu4.sys"},
        {"\\??\\C:\\Vendor\\qu5.sys", "C:\\Vendor\\qu5.sys", 1, "C:\\Vendor\\qu5.sys"},
        {"D:\\Drivers\\qu6.sys", "D:\\Drivers\\qu6.sys", 1, "D:\\Drivers\\qu6.sys"},
        {"system32\\DRIVERS\\missing.sys", nullptr, -8, ""},
        {"\\??\\C:\\Vendor\\missing.sys", nullptr, -8, ""},
    };
    sim::driver::addMakerAdapter(machine);
    for (auto &row : rows) {
        SCOPED_TRACE(row.imagePath);
        machine.registry.setString(serviceKey, "ImagePath", row.imagePath, true, REG_EXPAND_SZ);
        if (row.file) machine.files.write(row.file, "MZ");
        machine.debug.clear();
        char out[kDriverPathSize];
        std::memset(out, 0x5A, sizeof(out));
        EXPECT_EQ(GetDriverPath("PCI\\VEN_1814&DEV_0781", out), row.result);
        EXPECT_STREQ(out, row.expected);
        if (row.result == 1) EXPECT_TRUE(machine.debug.contains(std::string("[Korvane] Get Driver Path = ") + row.expected + "\n"));
        else EXPECT_TRUE(machine.debug.contains("[Korvane] Get Driver Path Failed!\n"));
    }
}

TEST_F(DiscoveryTest, DriverPathFailures) {
    sim::driver::addMakerAdapter(machine);
    char out[kDriverPathSize];
    const struct {
        const char *pattern;
        LONG result;
    } rows[] = {{"", -99}, {"PCI", -9}, {"PCI\\", -9}, {"\\VEN_1814", -9}, {"PCI\\VEN_FFFF", -9},
                {"USB\\VEN_1814", -9}, {"pci\\ven_1814&dev_0781", 1}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(GetDriverPath(row.pattern, out), row.result);
    }
    EXPECT_EQ(GetDriverPath(nullptr, out), -99);

    // A service without ImagePath: the registry read's code.
    machine.registry.find("HKLM\\SYSTEM\\CurrentControlSet\\Services\\quwlan")->eraseValue("ImagePath");
    EXPECT_EQ(GetDriverPath("PCI\\VEN_1814", out), -5);
    // A path longer than the caller's 256 bytes is refused, not cut.
    std::string deep = std::string(245, 'd') + "\\quwlan.sys";
    machine.registry.setString("HKLM\\SYSTEM\\CurrentControlSet\\Services\\quwlan", "ImagePath", deep, true,
                               REG_EXPAND_SZ);
    machine.files.write("C:\\Windows\\" + deep, "MZ");
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(GetDriverPath("PCI\\VEN_1814", out), -8);
    EXPECT_STREQ(out, "");
}

// ---- connection names ---------------------------------------------------------------

TEST_F(DiscoveryTest, ConnectionNameLookups) {
    sim::driver::addMakerAdapter(machine);
    sim::driver::addMakerAdapter(machine, secondAdapter());
    char id[64], desc[256];
    EXPECT_EQ(GetNetCfgInstanceIdFromNetName("Wireless Network Connection 2", id, sizeof(id)), 1);
    EXPECT_STREQ(id, "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(GetNetCfgInstanceIdFromNetName("wireless network connection", id, sizeof(id)), 0);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(GetNetCfgInstanceIdFromNetName("Wireless Network Connection", id, 10), 0);

    EXPECT_EQ(GetDevDescFromNetName("Wireless Network Connection", desc, sizeof(desc)), 1);
    EXPECT_STREQ(desc, "Quenta 802.11n Wireless LAN Card");
    EXPECT_EQ(GetDevDescFromNetName("Local Area Connection", desc, sizeof(desc)), 0);
    char small[8];
    EXPECT_EQ(GetDevDescFromNetName("Wireless Network Connection", small, sizeof(small)), 0);
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- GetNetCfgInstanceIdFromNetName(), Return Value = 1\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- GetDevDescFromNetName()\n"));

    BYTE bytes[4] = {1, 2, 3, 4};
    ZeroBuffer(bytes, 3);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 4);
}

}  // namespace
