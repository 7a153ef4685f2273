// The replacement driver and the device calls of the stand-in, used as the
// library uses them: CreateFileA on the device path, one DeviceIoControl,
// CloseHandle.
#include <gtest/gtest.h>

#include <windows.h>
#include <ntddndis.h>

#include <cstring>
#include <iterator>
#include <string>

#include "driver/replacement_driver.h"
#include "machine.h"

namespace {

using sim::driver::Bytes;
using sim::driver::RequestKind;

constexpr DWORD kIoctl = 0x00170002;

struct Reply {
    BOOL ok;
    DWORD error;
    DWORD count;
};

// The driver of a Windows XP machine unless a test changes the version.
class DriverTest : public ::testing::Test {
protected:
    DriverTest() { machine.setWindows(5, 1, 2600); }

    Reply request(DWORD oid, void *buffer, DWORD length, const std::string &at = {}) {
        HANDLE h = CreateFileA((at.empty() ? path : at).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return {FALSE, GetLastError(), 0};
        SetLastError(0);
        DWORD count = 0xDEADBEEF;
        BOOL ok = DeviceIoControl(h, kIoctl, &oid, 4, buffer, length, &count, nullptr);
        Reply r{ok, GetLastError(), count};
        EXPECT_TRUE(CloseHandle(h));
        return r;
    }

    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    sim::Adapter &adapter = sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver &driver = sim::driver::driverOf(adapter);
    std::string path = adapter.devicePath();
};

TEST_F(DriverTest, DeviceOpensOnlyWhileTheAdapterIsThere) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(driver.openHandles(), 1u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(driver.openHandles(), 0u);
    EXPECT_EQ(driver.opens(), 1u);

    // Object names do not depend on case.
    std::string lower = path;
    for (auto &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    BYTE mac[6];
    EXPECT_TRUE(request(0x01010102, mac, 6, lower).ok);

    const struct {
        const char *name;
        void (*arrange)(sim::Adapter &);
        void (*undo)(sim::Adapter &);
    } rows[] = {
        {"vanished", [](sim::Adapter &a) { a.driver->vanish(); }, [](sim::Adapter &a) { a.driver->reappear(); }},
        {"not started", [](sim::Adapter &a) { a.deviceOpens = false; }, [](sim::Adapter &a) { a.deviceOpens = true; }},
        {"not present", [](sim::Adapter &a) { a.present = false; }, [](sim::Adapter &a) { a.present = true; }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange(adapter);
        SetLastError(0);
        EXPECT_EQ(CreateFileA(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        row.undo(adapter);
        EXPECT_TRUE(request(0x01010102, mac, 6).ok);
    }
    sim::Adapter &bare = machine.addAdapter([] {
        sim::Adapter a;
        a.netCfgInstanceId = "{11111111-2222-3333-4444-555555555555}";
        a.driverInstance = "0008";
        return a;
    }());
    EXPECT_EQ(request(0x01010102, mac, 6, bare.devicePath()).error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(request(0x01010102, mac, 6, "\\\\.\\{no-such-device}").error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(DriverTest, RefusesMalformedAndUnknownRequests) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD oid = 0x01010102, count = 0;
    BYTE out[6];
    EXPECT_FALSE(DeviceIoControl(h, 0x00170006, &oid, 4, out, 6, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(DeviceIoControl(h, kIoctl, &oid, 2, out, 6, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DeviceIoControl(h, kIoctl, &oid, 4, out, 6, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOACCESS));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(DeviceIoControl(h, kIoctl, &oid, 4, out, 6, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    Reply unknown = request(0x0D71FFFF, out, 6);
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.error, sim::driver::kRefusedIdentifierError);
    EXPECT_EQ(unknown.count, 0u);
    Reply shortQuery = request(0x01010102, out, 4);
    EXPECT_EQ(shortQuery.error, sim::driver::kShortQueryBufferError);
    DWORD mode = 1;
    Reply shortSet = request(0x0DF10126, &mode, 2);
    EXPECT_EQ(shortSet.error, sim::driver::kShortSetBufferError);
    EXPECT_EQ(driver.dword("opMode"), 0u);
}

TEST_F(DriverTest, EachGenerationAnswersItsOwnIdentifiersAndRefusesTheOthers) {
    // Identifier as received and length, from the XP and Vista objects' tables.
    struct Row {
        DWORD oid;
        DWORD length;
    };
    const Row xp[] = {
        {0x0D710126, 4},  {0x0DF10126, 4},  {0x0DF10103, 4},  {0x0D71010B, 260}, {0x0D71010B, 324},
        {0x0DF10110, 264}, {0x0D010211, 32}, {0x0D810211, 32}, {0x0D710111, 32},  {0x0D010206, 4},
        {0x0D71010A, 168}, {0x0D71011F, 1},  {0x0D710105, 12}, {0x0DF10105, 12},  {0x0D710109, 4},
        {0x0DF10109, 4},  {0x0DF10115, 0},  {0x0DF10138, 14}, {0x0D710137, 8},   {0x0DF10137, 8},
        {0x0D710138, 3076}, {0x0D710165, 4}, {0x0D710119, 4},  {0x0D710129, 4},   {0x0D010102, 36},
        {0x0D810102, 36}, {0x0D020212, 176}, {0x0D010101, 6},  {0x0D010118, 4},   {0x0D71011C, 4},
        {0x0D010203, 20},
    };
    const Row vista[] = {
        {0xFF0C001A, 4},  {0xFF8C001A, 4},  {0xFF8C000C, 4},  {0xFF0C0029, 260}, {0xFF0C0029, 324},
        {0xFF8C0046, 264}, {0xFF0C003B, 32}, {0xFF8C003B, 32}, {0xFF710111, 32},  {0xFF0C000F, 4},
        {0xFF0C0043, 168}, {0xFF71011F, 1},  {0xFF0C0008, 12}, {0xFF8C0008, 12},  {0xFF0C003E, 4},
        {0xFF8C003E, 4},  {0xFF8C0047, 0},  {0xFF8C0025, 14}, {0xFF0C0026, 8},   {0xFF8C0026, 8},
        {0xFF0C0025, 3076}, {0xFF710165, 4}, {0xFF0C0004, 4}, {0xFF0C0005, 4},   {0xFF0C000B, 184},
        {0xFF81031F, 4},  {0xFFF10101, 4},  {0xFF0C0021, 4},
    };
    // Both answer the general NDIS and 802.3 identifiers, and the preamble
    // query that the Vista sequence still sends.
    const Row both[] = {{0x01010102, 6}, {0x00010114, 4}, {0x00020102, 4}, {0x0D710101, 4}};
    auto ask = [&](const Row &row) {
        Bytes buffer(row.length + 1, 0);
        return request(row.oid, row.length ? buffer.data() : nullptr, row.length);
    };
    const struct {
        const char *name;
        DWORD major, minor, build;
        const Row *own;
        size_t ownCount;
        const Row *other;
        size_t otherCount;
    } generations[] = {
        {"Windows XP", 5, 1, 2600, xp, std::size(xp), vista, std::size(vista)},
        {"Windows 7", 6, 1, 7601, vista, std::size(vista), xp, std::size(xp)},
    };
    for (const auto &g : generations) {
        machine.setWindows(g.major, g.minor, g.build);
        for (const Row *rows : {g.own, static_cast<const Row *>(both)}) {
            size_t count = rows == both ? std::size(both) : g.ownCount;
            for (size_t i = 0; i < count; ++i) {
                SCOPED_TRACE(testing::Message() << g.name << " oid 0x" << std::hex << rows[i].oid);
                Reply r = ask(rows[i]);
                EXPECT_TRUE(r.ok) << "error " << r.error;
                EXPECT_EQ(r.count, (rows[i].oid & 0x00800000) ? 0u : rows[i].length);
            }
        }
        for (size_t i = 0; i < g.otherCount; ++i) {
            SCOPED_TRACE(testing::Message() << g.name << " refuses 0x" << std::hex << g.other[i].oid);
            Reply r = ask(g.other[i]);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, sim::driver::kRefusedIdentifierError);
            EXPECT_EQ(r.count, 0u);
        }
    }
    EXPECT_EQ(driver.openHandles(), 0u);
}

TEST_F(DriverTest, ScriptingDoesNotTeachADriverTheOtherGenerationsIdentifiers) {
    machine.setWindows(6, 1, 7601);
    driver.answerOid(0x0D710129, sim::driver::le32(0xCAFE));
    DWORD value = 0;
    EXPECT_EQ(request(0x0D710129, &value, 4).error, sim::driver::kRefusedIdentifierError);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(request(0xFF0C0005, &value, 4).ok);
    EXPECT_EQ(value, 0x00020105u);
}

TEST_F(DriverTest, VistaStatisticsCarryTheWepIcvCount) {
    machine.setWindows(6, 1, 7601);
    BYTE record[184];
    ASSERT_TRUE(request(0xFF0C000B, record, sizeof record).ok);
    Bytes counters = driver.bytes("statistics");
    EXPECT_EQ(Bytes(record, record + 176), Bytes(counters.begin(), counters.begin() + 176));
    ULONGLONG wepIcv = 0;
    std::memcpy(&wepIcv, record + 176, 8);
    EXPECT_EQ(wepIcv, 7u);
    EXPECT_EQ(request(0xFF0C000B, record, 176).error, sim::driver::kShortQueryBufferError);
    // A counter reset clears it with the others.
    DWORD zero = 0;
    ASSERT_TRUE(request(0xFF8C000C, &zero, 4).ok);
    ASSERT_TRUE(request(0xFF0C000B, record, sizeof record).ok);
    std::memcpy(&wepIcv, record + 176, 8);
    EXPECT_EQ(wepIcv, 0u);
}

TEST_F(DriverTest, StateIsTheAdapterNotTheNumbering) {
    // Set through the 2000/XP numbers, read through the Vista ones once the
    // machine runs Vista: the adapter keeps its state.
    DWORD ap = 1;
    ASSERT_TRUE(request(0x0DF10126, &ap, 4).ok);
    machine.setWindows(6, 1, 7601);
    DWORD read = 0;
    ASSERT_TRUE(request(0xFF0C001A, &read, 4).ok);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(driver.setCount("opMode"), 1u);

    NDIS_802_11_CONFIGURATION config{};
    ASSERT_TRUE(request(0xFF0C003B, &config, sizeof config).ok);
    EXPECT_EQ(config.Length, 32u);
    EXPECT_EQ(config.DSConfig, 2437000u);
    config.DSConfig = 5180000;
    config.BeaconPeriod = 200;
    ASSERT_TRUE(request(0xFF8C003B, &config, sizeof config).ok);
    EXPECT_EQ(driver.record<NDIS_802_11_CONFIGURATION>("configuration").DSConfig, 5180000u);
    EXPECT_EQ(driver.record<NDIS_802_11_CONFIGURATION>("configuration").BeaconPeriod, 200u);

    // The register window keeps each register apart.
    ULONG reg[3] = {3, 0x40, 0x1234};
    ASSERT_TRUE(request(0xFF8C0008, reg, 12).ok);
    ULONG probe[3] = {3, 0x36, 0};
    ASSERT_TRUE(request(0xFF0C0008, probe, 12).ok);
    EXPECT_EQ(probe[2], 0x1A2Bu);
    EXPECT_EQ(driver.hardwareRegister(3, 0x40), 0x1234u);
}

TEST_F(DriverTest, RecordsEveryRequest) {
    DWORD mode = 1;
    request(0x0DF10126, &mode, 4);
    BYTE mac[8] = {};
    request(0x01010102, mac, 8);
    request(0x0D71FFFF, mac, 8);
    auto log = driver.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].oid, 0x0DF10126u);
    EXPECT_TRUE(log[0].set);
    EXPECT_EQ(log[0].bytesIn, (Bytes{1, 0, 0, 0}));
    EXPECT_TRUE(log[0].ok);
    EXPECT_FALSE(log[1].set);
    EXPECT_EQ(log[1].outLength, 8u);
    EXPECT_EQ(log[1].bytesReturned, 6u);
    EXPECT_EQ(log[1].bytesOut, driver.bytes("currentAddress"));
    EXPECT_FALSE(log[2].ok);
    EXPECT_EQ(log[2].error, sim::driver::kRefusedIdentifierError);
    EXPECT_EQ(driver.requestsFor(0x01010102).size(), 1u);
    driver.clearRequests();
    EXPECT_EQ(driver.requestCount(), 0u);
}

TEST_F(DriverTest, ScriptedAnswersAndFailures) {
    DWORD value = 0;
    driver.answerOid(0x0D710129, sim::driver::le32(0xCAFE));
    Reply answered = request(0x0D710129, &value, 4);
    EXPECT_TRUE(answered.ok);
    EXPECT_EQ(value, 0xCAFEu);
    driver.failOid(0x0D710129, ERROR_INVALID_DATA);
    EXPECT_EQ(request(0x0D710129, &value, 4).error, static_cast<DWORD>(ERROR_INVALID_DATA));
    driver.clearScript();
    EXPECT_TRUE(request(0x0D710129, &value, 4).ok);
    EXPECT_EQ(value, 0x00020105u);

    // The second query fails, sets are not counted; then the second request
    // of one identifier.
    driver.failNth(RequestKind::queries(), 2);
    DWORD one = 1;
    EXPECT_TRUE(request(0x0D710126, &value, 4).ok);
    EXPECT_TRUE(request(0x0DF10126, &one, 4).ok);
    Reply second = request(0x0D710119, &value, 4);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error, sim::driver::kScriptedFailureError);
    EXPECT_TRUE(request(0x0D710119, &value, 4).ok);
    driver.failNth(RequestKind::identifier(0x0DF10126), 2, ERROR_INVALID_DATA);
    EXPECT_TRUE(request(0x0DF10126, &one, 4).ok);
    EXPECT_TRUE(request(0x0D710126, &value, 4).ok);
    EXPECT_EQ(request(0x0DF10126, &one, 4).error, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_TRUE(request(0x0DF10126, &one, 4).ok);
}

TEST_F(DriverTest, AnotherMakersDriverKnowsOnlyPublishedIdentifiers) {
    driver.beAnotherMakersDriver();
    DWORD value = 0;
    EXPECT_EQ(request(0x0D710129, &value, 4).error, sim::driver::kRefusedIdentifierError);
    BYTE mac[6];
    EXPECT_TRUE(request(0x01010102, mac, 6).ok);
    NDIS_802_11_CONFIGURATION config{};
    EXPECT_TRUE(request(0x0D010211, &config, 32).ok);
    machine.setWindows(6, 1, 7601);
    EXPECT_EQ(request(0xFF0C0005, &value, 4).error, sim::driver::kRefusedIdentifierError);
    EXPECT_TRUE(request(0x01010102, mac, 6).ok);
}

TEST_F(DriverTest, VanishingWithADeviceOpen) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    driver.vanish();
    DWORD oid = 0x01010102, count = 0;
    BYTE mac[6];
    EXPECT_FALSE(DeviceIoControl(h, kIoctl, &oid, 4, mac, 6, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(DriverTest, MakersAdaptersDiffer) {
    sim::Adapter second;
    second.netCfgInstanceId = "{22222222-2222-3333-4444-555555555555}";
    second.driverInstance = "0009";
    auto &b = sim::driver::addMakerAdapter(machine, second);
    EXPECT_NE(sim::driver::driverOf(b).bytes("currentAddress"), driver.bytes("currentAddress"));
    DWORD ap = 1;
    ASSERT_TRUE(request(0x0DF10126, &ap, 4, b.devicePath()).ok);
    EXPECT_EQ(sim::driver::driverOf(b).dword("opMode"), 1u);
    EXPECT_EQ(driver.dword("opMode"), 0u);
}

}  // namespace
