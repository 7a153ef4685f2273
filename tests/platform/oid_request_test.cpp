// OID requests against the replacement driver: identifiers as the driver
// receives them, the failure paths with their log lines, and the five small
// queries.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "api/gvar.h"
#include "driver/replacement_driver.h"
#include "korvane_library.h"
#include "os_generation.h"
#include "platform/oid_request.h"
#include "platform/settings.h"

// The XP x64 copy of a set value comes from the nothrow array new. This
// test program's replacement of it can be told to refuse one size, so that
// a set without memory for its copy can be shown.
namespace {
std::atomic<size_t> gRefusedArraySize{0};
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    if (size != 0 && size == gRefusedArraySize.load()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using sim::driver::Bytes;

class OidRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::writeSettings(machine, "DebugMode=3\r\n");
        settings = std::make_unique<CIniSettings>();
        savedOsCode = gVar.nOSCode;
        savedSettings = gVar.pSettings;
        gVar.pSettings = settings.get();
        kvtest::runOnOsCode(machine, 21);
        machine.debug.clear();
    }
    void TearDown() override {
        gVar.nOSCode = savedOsCode;
        gVar.pSettings = savedSettings;
    }
    // Nothing stays open after a request, whichever way it went.
    void expectClosed() {
        EXPECT_EQ(driver.openHandles(), 0u);
        EXPECT_EQ(machine.handles.openCount(), 0u);
    }

    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    sim::Adapter &adapter = sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver &driver = sim::driver::driverOf(adapter);
    std::string path = adapter.devicePath();
    std::unique_ptr<CIniSettings> settings;
    LONG savedOsCode = 0;
    CIniSettings *savedSettings = nullptr;
};

TEST_F(OidRequestTest, SetMarkFollowsTheOsCode) {
    const struct {
        LONG os;
        DWORD passed;
        DWORD received;
        LONG result;  // whether the maker's driver knows the marked number
    } rows[] = {
        {21, 0x0D710126, 0x0DF10126, 1},  // the query number of a private request
        {21, 0x0DF10126, 0x0DF10126, 1},  // the already marked number
        {21, 0x0D010211, 0x0D810211, 1},  // a published identifier
        {24, 0x0D710126, 0x0DF10126, 1},
        {24, 0x0DF10126, 0x0DF10126, 1},
        {30, 0x0D710126, 0x0DF10126, 1},
        {31, 0xFF0C001A, 0xFF8C001A, 1},
        {31, 0xFF8C001A, 0xFF8C001A, 1},
        {31, 0x0D710126, 0xFFF10126, 0},  // a 2000/XP number on Vista: unknown there
        {31, 0x0D010211, 0xFF810211, 0},  // published 802.11 numbers go out as 0xFF81nnnn
        {44, 0xFF0C003B, 0xFF8C003B, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "OS " << row.os << " oid 0x" << std::hex << row.passed);
        kvtest::runOnOsCode(machine, row.os);
        driver.clearRequests();
        BYTE value[32] = {1, 2, 3, 4};
        DWORD length = (row.passed & 0xFFFF) == 0x0211 || (row.passed & 0xFFFF) == 0x003B ? 32 : 4;
        EXPECT_EQ(OIDSetInfo(path.c_str(), row.passed, value, length), row.result);
        auto sent = driver.lastRequest();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->oid, row.received);
        EXPECT_EQ(sent->controlCode, 0x00170002u);
        EXPECT_EQ(sent->inLength, 4u);
        EXPECT_EQ(sent->outLength, length);
        EXPECT_EQ(sent->bytesIn, Bytes(value, value + length));
        expectClosed();
    }
}

TEST_F(OidRequestTest, SetIsSeenByTheNextQuery) {
    for (LONG os : {21, 24, 41}) {
        SCOPED_TRACE(os);
        kvtest::runOnOsCode(machine, os);
        DWORD query = os > 30 ? 0xFF0C001A : 0x0D710126;
        DWORD mode = static_cast<DWORD>(os);
        ASSERT_EQ(OIDSetInfo(path.c_str(), query, &mode, 4), 1);
        DWORD read = 0, count = 99;
        ASSERT_EQ(OIDQueryInfo(path.c_str(), query, &read, 4, &count), 1);
        EXPECT_EQ(read, mode);
        EXPECT_EQ(count, 4u);
    }
}

TEST_F(OidRequestTest, SetWithoutDataReachesTheDriver) {
    // The MIC-error report carries no value; XP x64 sends it from an empty
    // copy like any other set.
    for (LONG os : {21, 24}) {
        SCOPED_TRACE(os);
        kvtest::runOnOsCode(machine, os);
        unsigned before = driver.setCount("genMicError");
        EXPECT_EQ(OIDSetInfo(path.c_str(), 0x0DF10115, nullptr, 0), 1);
        EXPECT_EQ(driver.setCount("genMicError"), before + 1);
        EXPECT_EQ(driver.lastRequest()->outLength, 0u);
        expectClosed();
    }
}

TEST_F(OidRequestTest, XpX64SendsACopyOfTheValue) {
    // A driver that writes into the value buffer of a set: on XP x64 the
    // caller's buffer is not the one handed down.
    driver.define("scribbler", Bytes(4, 0)).sets({0x0DF1F001}).afterSet([](auto &, sim::driver::Exchange &x) {
        std::memset(x.buffer, 0xEE, x.length);
        return DWORD(0);
    });
    for (LONG os : {21, 24}) {
        SCOPED_TRACE(os);
        kvtest::runOnOsCode(machine, os);
        BYTE value[4] = {1, 2, 3, 4};
        ASSERT_EQ(OIDSetInfo(path.c_str(), 0x0D71F001, value, 4), 1);
        EXPECT_EQ(driver.lastRequest()->bytesIn, (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(value[0], os == 24 ? 1 : 0xEE);
    }
}

TEST_F(OidRequestTest, XpX64SetWithoutMemoryForItsCopyIsNotSent) {
    BYTE value[733] = {};
    const struct {
        LONG os;
        size_t sent;
    } rows[] = {{24, 0}, {21, 1}};  // only XP x64 needs the copy
    for (const auto &row : rows) {
        SCOPED_TRACE(row.os);
        kvtest::runOnOsCode(machine, row.os);
        driver.clearRequests();
        machine.debug.clear();
        const unsigned opensBefore = driver.opens();
        gRefusedArraySize = sizeof(value);
        const LONG result = OIDSetInfo(path.c_str(), 0x0D710126, value, sizeof(value));
        gRefusedArraySize = 0;
        if (!row.sent) EXPECT_EQ(result, 0);
        EXPECT_EQ(driver.requestCount(), row.sent);
        EXPECT_EQ(driver.opens(), opensBefore + 1);
        EXPECT_EQ(machine.debug.contains("Oid = 0xDF10126 not sent"), row.sent == 0);
        expectClosed();
    }
}

TEST_F(OidRequestTest, EmptyPathOpensNothing) {
    for (LPCSTR empty : {"", static_cast<LPCSTR>(nullptr)}) {
        SCOPED_TRACE(empty ? "empty" : "null");
        machine.debug.clear();
        BYTE buffer[6] = {};
        DWORD count = 0xDEADBEEF;
        EXPECT_EQ(OIDQueryInfo(empty, 0x01010102, buffer, 6, &count), 0);
        EXPECT_EQ(count, 0xDEADBEEFu);
        EXPECT_EQ(OIDSetInfo(empty, 0x0D710126, buffer, 4), 0);
        EXPECT_EQ(machine.debug.lines(), (std::vector<std::string>{"[Korvane] OIDQueryInfo(): Get Mac file failed!\n",
                                                                  "[Korvane] OIDSetInfo(): Get Mac file failed!\n"}));
        EXPECT_EQ(driver.opens(), 0u);
        EXPECT_EQ(driver.requestCount(), 0u);
    }
}

TEST_F(OidRequestTest, DeviceThatDoesNotOpen) {
    const struct {
        const char *name;
        void (*arrange)(sim::Adapter &);
        std::string (*path)(const sim::Adapter &);
    } rows[] = {
        {"vanished driver", [](sim::Adapter &a) { sim::driver::driverOf(a).vanish(); }, [](const sim::Adapter &a) { return a.devicePath(); }},
        {"driver not started", [](sim::Adapter &a) { a.deviceOpens = false; }, [](const sim::Adapter &a) { return a.devicePath(); }},
        {"adapter removed", [](sim::Adapter &a) { a.present = false; }, [](const sim::Adapter &a) { return a.devicePath(); }},
        {"unknown device", [](sim::Adapter &) {}, [](const sim::Adapter &) { return std::string("\\\\.\\{00000000-0000-0000-0000-000000000000}"); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        sim::ScopedMachine s{m};
        auto &a = sim::driver::addMakerAdapter(m);
        row.arrange(a);
        BYTE buffer[6] = {};
        DWORD count = 0xDEADBEEF;
        EXPECT_EQ(OIDQueryInfo(row.path(a).c_str(), 0x01010102, buffer, 6, &count), 0);
        EXPECT_EQ(count, 0xDEADBEEFu);
        EXPECT_EQ(OIDSetInfo(row.path(a).c_str(), 0x0D710126, buffer, 4), 0);
        EXPECT_EQ(m.debug.lines(), (std::vector<std::string>{"[Korvane] OIDQueryInfo(): create Mac file failed!\n",
                                                            "[Korvane] OIDSetInfo(): create Mac file failed!\n"}));
        EXPECT_EQ(sim::driver::driverOf(a).requestCount(), 0u);
    }
}

TEST_F(OidRequestTest, QueryLogLines) {
    BYTE mac[6] = {};
    DWORD count = 0;
    ASSERT_EQ(OIDQueryInfo(path.c_str(), 0x01010102, mac, 6, &count), 1);
    EXPECT_EQ(count, 6u);
    // A refused identifier; then a scripted failure that reports a count.
    EXPECT_EQ(OIDQueryInfo(path.c_str(), 0x0D71FFFF, mac, 6, &count), 0);
    EXPECT_EQ(count, 0u);
    driver.failOid(0x0D710129, ERROR_GEN_FAILURE, 3);
    DWORD version = 0;
    EXPECT_EQ(OIDQueryInfo(path.c_str(), 0x0D710129, &version, 4, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(machine.debug.lines(),
              (std::vector<std::string>{
                  "[Korvane] OIDQueryInfo(): DeviceIoControl() successfully!! Oid = 0x1010102, InfoBufferLen = 6 ; "
                  "pBytesReturn = 6\n",
                  "[Korvane] OIDQueryInfo(): DeviceIoControl() Failed! Oid = 0xD71FFFF, GetLastError() = 50 ; "
                  "InfoBufferLen = 6 ; pBytesReturn = 0\n",
                  "[Korvane] OIDQueryInfo(): DeviceIoControl() Failed! Oid = 0xD710129, GetLastError() = 31 ; "
                  "InfoBufferLen = 4 ; pBytesReturn = 3\n"}));
    EXPECT_EQ(driver.lastRequest()->error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    expectClosed();
}

TEST_F(OidRequestTest, QueryWithoutCountPointer) {
    BYTE mac[6] = {};
    EXPECT_EQ(OIDQueryInfo(path.c_str(), 0x01010102, mac, 6, nullptr), 1);
    EXPECT_EQ(Bytes(mac, mac + 6), driver.bytes("currentAddress"));
    EXPECT_TRUE(machine.debug.contains("InfoBufferLen = 6 ; pBytesReturn = 6\n"));
    EXPECT_EQ(OIDQueryInfo(path.c_str(), 0x0D71FFFF, mac, 6, nullptr), 0);
    expectClosed();
}

TEST_F(OidRequestTest, SetLogLines) {
    DWORD value = 1;
    const struct {
        LONG os;
        std::vector<std::string> lines;
    } rows[] = {
        {21, {"[Korvane] OIDSetInfo(): DeviceIoControl() Failed! Oid = 0xDF1FFFF, GetLastError() = 50\n"}},
        {24, {"[Korvane] OIDSetInfo(): DeviceIoControl() failed!\n"}},
        {31, {"[Korvane] OIDSetInfo(): DeviceIoControl() Failed! Oid = 0xFFF1FFFF, GetLastError() = 50\n"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.os);
        kvtest::runOnOsCode(machine, row.os);
        machine.debug.clear();
        EXPECT_EQ(OIDSetInfo(path.c_str(), row.os > 30 ? 0xFF0C001A : 0x0D710126, &value, 4), 1);
        EXPECT_TRUE(machine.debug.lines().empty()) << "a successful set writes no line";
        EXPECT_EQ(OIDSetInfo(path.c_str(), 0x0D71FFFF, &value, 4), 0);
        EXPECT_EQ(machine.debug.lines(), row.lines);
        expectClosed();
    }
}

TEST_F(OidRequestTest, SmallQueriesChooseTheirNumbering) {
    driver.setDword("eepromVersion", 0x0205);
    driver.setDword("firmwareVersion", 0x00030007);
    driver.setHardwareRegister(3, 0x36, 0x4455);
    const struct {
        LONG os;
        DWORD eeprom, firmware, hwreg;
    } rows[] = {{21, 0x0D710119, 0x0D710129, 0x0D710105}, {30, 0x0D710119, 0x0D710129, 0x0D710105},
                {31, 0xFF0C0004, 0xFF0C0005, 0xFF0C0008}, {41, 0xFF0C0004, 0xFF0C0005, 0xFF0C0008}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.os);
        kvtest::runOnOsCode(machine, row.os);
        driver.clearRequests();
        DWORD eeprom = 0, firmware = 0;
        LONG sideBand = 0;
        BYTE mac[6] = {};
        EXPECT_EQ(GetEEPROMVer(path.c_str(), &eeprom), 1);
        EXPECT_EQ(GetFirmwareVer(path.c_str(), &firmware), 1);
        EXPECT_EQ(GetSideBandParaFromE2PROM_BG(path.c_str(), &sideBand), 1);
        EXPECT_EQ(GetMacAddrs(path.c_str(), mac), 1);
        EXPECT_EQ(IsDriverResponding(path.c_str()), 1);
        EXPECT_EQ(eeprom, 0x0205u);
        EXPECT_EQ(firmware, 0x00030007u);
        EXPECT_EQ(sideBand, 1);
        EXPECT_EQ(Bytes(mac, mac + 6), driver.bytes("currentAddress"));
        auto log = driver.requests();
        ASSERT_EQ(log.size(), 5u);
        EXPECT_EQ(log[0].oid, row.eeprom);
        EXPECT_EQ(log[1].oid, row.firmware);
        EXPECT_EQ(log[2].oid, row.hwreg);
        EXPECT_EQ(log[3].oid, 0x01010102u);
        EXPECT_EQ(log[4].oid, row.firmware);
        EXPECT_EQ(log[0].outLength, 4u);
        EXPECT_EQ(log[3].outLength, 6u);
        // The register record: EEPROM space, offset 0x36, value 0 going in;
        // the driver filled in the word.
        EXPECT_EQ(log[2].bytesIn, (Bytes{3, 0, 0, 0, 0x36, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(log[2].bytesOut, (Bytes{3, 0, 0, 0, 0x36, 0, 0, 0, 0x55, 0x44, 0, 0}));
    }
}

TEST_F(OidRequestTest, SmallQueriesFail) {
    driver.beAnotherMakersDriver();
    DWORD eeprom = 7, firmware = 7;
    LONG sideBand = 0;
    EXPECT_EQ(GetEEPROMVer(path.c_str(), &eeprom), 0);
    EXPECT_EQ(GetFirmwareVer(path.c_str(), &firmware), 0);
    // The side-band output is 1 whether or not the read worked.
    EXPECT_EQ(GetSideBandParaFromE2PROM_BG(path.c_str(), &sideBand), 0);
    EXPECT_EQ(sideBand, 1);
    // The MAC address is a published identifier: another maker answers it.
    BYTE mac[6] = {};
    EXPECT_EQ(GetMacAddrs(path.c_str(), mac), 1);
    driver.failOid(0x01010102);
    machine.debug.clear();
    EXPECT_EQ(GetMacAddrs(path.c_str(), mac), 0);
    EXPECT_TRUE(machine.debug.contains("[Korvane] GetMacAddrs: Query OID_802_3_CURRENT_ADDRESS Failed!\n"));
    expectClosed();
}

TEST_F(OidRequestTest, ProbeTellsTheMakersDriver) {
    for (LONG os : {21, 41}) {
        SCOPED_TRACE(os);
        kvtest::runOnOsCode(machine, os);
        driver.beAnotherMakersDriver(false);
        EXPECT_EQ(IsDriverResponding(path.c_str()), 1);
        // The device opens, but the private firmware query is unknown.
        driver.beAnotherMakersDriver(true);
        unsigned opensBefore = driver.opens();
        EXPECT_EQ(IsDriverResponding(path.c_str()), 0);
        EXPECT_EQ(driver.opens(), opensBefore + 1);
        EXPECT_EQ(driver.lastRequest()->error, sim::driver::kRefusedIdentifierError);
    }
    driver.beAnotherMakersDriver(false);
    driver.vanish();
    EXPECT_EQ(IsDriverResponding(path.c_str()), 0);
    expectClosed();
}

}  // namespace
