// The registry client over the stand-in registry and the simulated registry
// service: the request buffers byte for byte, the fall-back rule, what
// happens when the service cannot take a request, and the password values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <rpc.h>
#include <vector>

#include "api/gvar.h"
#include "korvane_library.h"
#include "platform/password_crypt.h"
#include "platform/registry_client.h"
#include "platform/settings.h"

namespace {

using Bytes = std::vector<BYTE>;

const char kRadioKey[] = "SOFTWARE\\Quenta\\Radio";
const char kRadioPath[] = "HKLM\\SOFTWARE\\Quenta\\Radio";

// The request bytes as the service must receive them, built by hand.
struct Expected {
    Bytes bytes;
    Expected(BYTE code, BYTE count) : bytes{code, count} {}
    Expected &length(DWORD n) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(n >> (8 * i)));
        return *this;
    }
    Expected &text(const std::string &t) {
        length(static_cast<DWORD>(t.size() + 1));
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        return *this;
    }
    Expected &dword(DWORD v) { return length(4).length(v); }
    Bytes whole() const {
        Bytes b = bytes;
        b.resize(kRegRequestSize, 0);
        return b;
    }
};

class RegistryClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::writeSettings(machine, "DebugMode=3\r\n");
        gVar.pSettings = new CIniSettings();
        machine.registry.create(kRadioPath);
    }
    void TearDown() override {
        delete gVar.pSettings;
        gVar.pSettings = nullptr;
    }
    // A standard user, so that every HKLM write fails directly; the client's
    // flags decide what happens next.
    std::unique_ptr<CRegistryClient> client(int vista, int admin, int advance, int profile, int encrypt = 1) {
        machine.setStandardUser();
        return std::make_unique<CRegistryClient>(advance, profile, encrypt, admin, vista);
    }
    HKEY openRead(const char *path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        return key;
    }
    LONG setDword(CRegistryClient &c, const char *name, DWORD value, int kind = REG_KIND_ADVANCE) {
        HKEY key = openRead(kRadioKey);
        LONG rc = c.SetValue(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4, kRadioKey, kind,
                             HKEY_LOCAL_MACHINE, 0);
        RegCloseKey(key);
        return rc;
    }
    std::vector<Bytes> received() const { return machine.registryService.received(); }

    sim::Machine machine;
    sim::ScopedMachine scope{machine};
};

// ---- request buffers ----

TEST_F(RegistryClientTest, RequestBuffersByteForByte) {
    machine.registryService.install(machine);
    auto c = client(1, 1, 1, 0);
    const DWORD dword = 0x11223344;
    const BYTE blob[] = {0xde, 0xad, 0x00, 0xbe};
    const struct {
        const char *name;
        std::function<BOOL(CRegistryClient &)> send;
        Expected expected;
    } rows[] = {
        {"create key, the documented example", [](CRegistryClient &r) { return r.SendCreateKey("Software\\Quenta", 0); },
         Expected(2, 2).text("Software\\Quenta").dword(0)},
        {"set a REG_DWORD value",
         [&](CRegistryClient &r) {
             return r.SendSetValue("SYSTEM\\X", "Mode", REG_DWORD, reinterpret_cast<const BYTE *>(&dword), 4, 2);
         },
         Expected(1, 6).text("SYSTEM\\X").text("Mode").dword(REG_DWORD).length(4).length(dword).dword(4).dword(2)},
        {"empty value name, binary data with a zero byte",
         [&](CRegistryClient &r) { return r.SendSetValue("K", "", REG_BINARY, blob, 4, 0); },
         Expected(1, 6).text("K").text("").dword(REG_BINARY).length(4).length(0xbe00adde).dword(4).dword(0)},
        {"empty data", [](CRegistryClient &r) { return r.SendSetValue("K", "V", REG_SZ, nullptr, 0, 0); },
         Expected(1, 6).text("K").text("V").dword(REG_SZ).length(0).dword(0).dword(0)},
        {"delete key", [](CRegistryClient &r) { return r.SendDeleteKey("A\\B", "C"); },
         Expected(3, 2).text("A\\B").text("C")},
        {"delete value", [](CRegistryClient &r) { return r.SendDeleteValue("A", "V"); }, Expected(4, 2).text("A").text("V")},
        {"delete tree", [](CRegistryClient &r) { return r.SendDeleteTree("A", "B"); }, Expected(5, 2).text("A").text("B")},
        {"key and number", [](CRegistryClient &r) { return r.SendKeyDwordRequest("T", 7); }, Expected(6, 2).text("T").dword(7)},
        {"copy key", [](CRegistryClient &r) { return r.SendCopyKey("S", "D", "Sub"); },
         Expected(7, 3).text("S").text("D").text("Sub")},
        {"network configuration",
         [](CRegistryClient &r) { return r.SendSetNetConfig("Wireless", "192.168.1.1", "255.255.255.0", "0.0.0.0", "0"); },
         Expected(8, 5).text("Wireless").text("192.168.1.1").text("255.255.255.0").text("0.0.0.0").text("0")},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registryService.calls.clear();
        EXPECT_TRUE(row.send(*c));
        ASSERT_EQ(received().size(), 1u);
        EXPECT_EQ(received()[0], row.expected.whole());
    }
}

TEST_F(RegistryClientTest, RequestMustFitTheBuffer) {
    machine.registryService.install(machine);
    auto c = client(1, 1, 1, 0);
    // Two texts: 4 + a and 4 + b bytes after the two header bytes.
    std::string first(500, 'a');
    std::string fits(1022 - 8 - 501 - 1, 'b');  // 1022 bytes exactly
    EXPECT_TRUE(c->SendDeleteValue(first.c_str(), fits.c_str()));
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].size(), kRegRequestSize);
    EXPECT_EQ(received()[0][kRegRequestSize - 1], 0);  // the last byte is the terminator
    std::string tooLong = fits + "b";
    EXPECT_FALSE(c->SendDeleteValue(first.c_str(), tooLong.c_str()));
    EXPECT_FALSE(c->SendSetValue(std::string(1100, 'k').c_str(), "V", REG_SZ, nullptr, 0, 0));
    EXPECT_EQ(received().size(), 1u);
    EXPECT_TRUE(machine.debug.contains("does not fit"));
}

// ---- the fall-back rule ----

TEST_F(RegistryClientTest, FallbackTable) {
    const struct {
        const char *name;
        int vista, admin, advance, profile, kind;
        bool forwarded;
    } rows[] = {
        {"XP standard user, advance allowed", 0, 0, 1, 0, REG_KIND_ADVANCE, true},
        {"XP standard user, advance refused", 0, 0, 0, 1, REG_KIND_ADVANCE, false},
        {"XP standard user, profile allowed", 0, 0, 0, 1, REG_KIND_PROFILE, true},
        {"XP standard user, profile refused", 0, 0, 1, 0, REG_KIND_PROFILE, false},
        {"XP administrator writes directly", 0, 1, 1, 1, REG_KIND_ADVANCE, false},
        {"Vista standard user, advance refused", 1, 0, 0, 1, REG_KIND_PROFILE, false},
        {"Vista standard user, advance allowed", 1, 0, 1, 0, REG_KIND_PROFILE, true},
        {"Vista administrator, whatever the settings", 1, 1, 0, 0, REG_KIND_ADVANCE, true},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registryService = {};
        machine.registryService.install(machine);
        machine.registry.create(kRadioPath)->eraseValue("Mode");
        auto c = client(row.vista, row.admin, row.advance, row.profile);
        EXPECT_EQ(c->IsServiceAllowed(row.kind), row.forwarded ? TRUE : FALSE);
        EXPECT_EQ(setDword(*c, "Mode", 3, row.kind), row.forwarded ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
        EXPECT_EQ(received().size(), row.forwarded ? 1u : 0u);
        EXPECT_EQ(machine.registry.dwordValue(kRadioPath, "Mode"), row.forwarded ? std::optional<DWORD>(3) : std::nullopt);
    }
}

TEST_F(RegistryClientTest, EveryWriteIsForwardedWithItsRequest) {
    machine.registryService.install(machine);
    machine.registry.setDword(kRadioPath, "Gone", 1);
    machine.registry.create("HKLM\\SOFTWARE\\Quenta\\Leaf");
    machine.registry.setDword("HKLM\\SOFTWARE\\Quenta\\Tree\\Child", "X", 1);
    machine.registry.setDword("HKLM\\SOFTWARE\\Quenta\\Source\\Sub", "Y", 9);
    auto c = client(0, 0, 1, 0);
    HKEY quenta = openRead("SOFTWARE\\Quenta");
    HKEY radio = openRead(kRadioKey);
    HKEY created = nullptr;
    const struct {
        const char *name;
        std::function<LONG()> op;
        BYTE code;
        std::function<bool()> applied;
    } rows[] = {
        {"create key",
         [&] { return c->CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr, 0); },
         2, [&] { return machine.registry.find("HKLM\\SOFTWARE\\Quenta\\New") != nullptr; }},
        {"delete value", [&] { return c->DeleteValue(radio, "Gone", HKEY_LOCAL_MACHINE, kRadioKey, 0); }, 4,
         [&] { return !machine.registry.value(kRadioPath, "Gone"); }},
        {"delete key", [&] { return c->DeleteKey(quenta, "Leaf", "SOFTWARE\\Quenta", 0); }, 3,
         [&] { return !machine.registry.find("HKLM\\SOFTWARE\\Quenta\\Leaf"); }},
        {"delete tree", [&] { return c->DeleteTree(quenta, "Tree", "SOFTWARE\\Quenta", 0); }, 5,
         [&] { return !machine.registry.find("HKLM\\SOFTWARE\\Quenta\\Tree"); }},
        {"copy key", [&] { return c->CopyKey(quenta, "Source", radio, 0, "SOFTWARE\\Quenta", kRadioKey, 0); }, 7,
         [&] { return machine.registry.dwordValue(std::string(kRadioPath) + "\\Sub", "Y") == 9u; }},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registryService.calls.clear();
        EXPECT_EQ(row.op(), ERROR_SUCCESS);
        ASSERT_EQ(received().size(), 1u);
        EXPECT_EQ(received()[0][0], row.code);
        EXPECT_EQ(machine.registryService.calls[0].result, ERROR_SUCCESS);
        EXPECT_TRUE(row.applied());
    }
    EXPECT_EQ(created, nullptr);
    RegCloseKey(quenta);
    RegCloseKey(radio);
}

// A request carries a root code, and only the predefined roots have one: a
// write relative to any other handle is refused, never replayed under
// HKEY_LOCAL_MACHINE.
TEST_F(RegistryClientTest, OnlyPredefinedRootsAreForwarded) {
    machine.registryService.install(machine);
    auto c = client(0, 0, 1, 0);
    HKEY quenta = openRead("SOFTWARE\\Quenta");
    const struct {
        const char *name;
        HKEY root;
    } rows[] = {
        {"an open key", quenta},
        {"HKEY_PERFORMANCE_DATA", reinterpret_cast<HKEY>(static_cast<UINT_PTR>(0x80000004))},
        {"no handle", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registryService.calls.clear();
        machine.debug.clear();
        HKEY made = nullptr;
        EXPECT_NE(c->CreateKey(row.root, "Made", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr, 0),
                  ERROR_SUCCESS);
        DWORD v = 7;
        EXPECT_NE(c->SetValue(nullptr, "Mode", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4, "Made", 0, row.root, 0),
                  ERROR_SUCCESS);
        EXPECT_TRUE(received().empty());
        EXPECT_TRUE(machine.debug.contains("is no predefined key, not forwarded"));
        EXPECT_FALSE(machine.registry.find("HKLM\\Made"));
        EXPECT_FALSE(machine.registry.find("HKLM\\SOFTWARE\\Quenta\\Made"));
    }
    // The predefined roots still go to the service.
    DWORD v = 7;
    EXPECT_EQ(c->SetValue(nullptr, "Mode", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4, kRadioKey, 0,
                          HKEY_LOCAL_MACHINE, 0),
              ERROR_SUCCESS);
    EXPECT_EQ(machine.registry.dwordValue(kRadioPath, "Mode"), 7u);
    RegCloseKey(quenta);
}

TEST_F(RegistryClientTest, OpenKeyDeniedUnderTheRuleLeavesTheHandleNull) {
    auto allowed = client(0, 0, 1, 0);
    HKEY key = nullptr;
    EXPECT_EQ(allowed->OpenKey(HKEY_LOCAL_MACHINE, kRadioKey, 0, KEY_ALL_ACCESS, &key, 0), ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
    auto refused = client(0, 1, 1, 0);
    EXPECT_EQ(refused->OpenKey(HKEY_LOCAL_MACHINE, kRadioKey, 0, KEY_ALL_ACCESS, &key, 0), ERROR_ACCESS_DENIED);
    // The write through the null handle is forwarded with its path.
    machine.registryService.install(machine);
    DWORD v = 5;
    EXPECT_EQ(allowed->SetValue(nullptr, "Mode", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4, kRadioKey, 0,
                                HKEY_LOCAL_MACHINE, 0),
              ERROR_SUCCESS);
    EXPECT_EQ(machine.registry.dwordValue(kRadioPath, "Mode"), 5u);
}

// ---- a service that cannot take the request ----

TEST_F(RegistryClientTest, UnsentWriteKeepsTheWin32Error) {
    const struct {
        const char *name;
        std::function<void(sim::Machine &)> arrange;
    } rows[] = {
        {"service absent", [](sim::Machine &) {}},
        {"service stopped", [](sim::Machine &m) { m.registryService.install(m, SERVICE_STOPPED); }},
        {"service not listening",
         [](sim::Machine &m) {
             m.registryService.install(m);
             m.registryService.listening = false;
         }},
        {"endpoint served by another account", [](sim::Machine &m) { m.registryService.impostor = true; }},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registryService = {};
        machine.services.clear();
        machine.debug.clear();
        row.arrange(machine);
        auto c = client(1, 1, 0, 0);
        size_t handles = machine.handles.openCount();
        EXPECT_EQ(setDword(*c, "Mode", 1), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(machine.debug.contains("registry service cannot take it"));
        EXPECT_TRUE(received().empty());
        EXPECT_TRUE(machine.registryService.impostorCalls.empty());
        EXPECT_EQ(c->IsConnected(), 0);
        EXPECT_EQ(machine.handles.openCount(), handles);  // nothing stays bound
        EXPECT_FALSE(machine.registry.dwordValue(kRadioPath, "Mode"));
    }
}

TEST_F(RegistryClientTest, WriteTooLargeForTheRequestKeepsTheWin32Error) {
    machine.registryService.install(machine);
    auto c = client(1, 1, 0, 0);
    HKEY radio = openRead(kRadioKey);
    const std::vector<BYTE> blob(1100, 0x5A);
    const std::string longName(1100, 'n');
    const struct {
        const char *name;
        std::function<LONG()> op;
    } rows[] = {
        {"value data",
         [&] {
             return c->SetValue(radio, "Blob", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()), kRadioKey, 0,
                                HKEY_LOCAL_MACHINE, 0);
         }},
        {"value name", [&] { return c->DeleteValue(radio, longName.c_str(), HKEY_LOCAL_MACHINE, kRadioKey, 0); }},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.debug.clear();
        machine.registryService.calls.clear();
        const LONG rc = row.op();
        EXPECT_NE(rc, ERROR_SUCCESS);
        EXPECT_TRUE(received().empty());
        EXPECT_TRUE(machine.debug.contains("does not fit"));
        EXPECT_TRUE(machine.debug.contains("registry service cannot take it"));
    }
    EXPECT_FALSE(machine.registry.value(kRadioPath, "Blob"));
    RegCloseKey(radio);
}

TEST_F(RegistryClientTest, BindsOnFirstNeedAndAgainAfterAFailure) {
    auto c = client(1, 1, 0, 0);
    machine.registryService.install(machine);
    EXPECT_EQ(c->IsConnected(), 0);  // constructing it does not bind
    machine.services.clear();
    EXPECT_EQ(setDword(*c, "Mode", 1), ERROR_ACCESS_DENIED);
    machine.registryService.install(machine);
    EXPECT_EQ(setDword(*c, "Mode", 2), ERROR_SUCCESS);
    EXPECT_EQ(c->IsConnected(), 1);
    EXPECT_EQ(received().size(), 1u);
    // The service stops between two writes: the next one is not sent.
    machine.registryService.listening = false;
    EXPECT_EQ(setDword(*c, "Mode", 3), ERROR_ACCESS_DENIED);
    EXPECT_EQ(machine.registry.dwordValue(kRadioPath, "Mode"), 2u);
}

// A call that fails on its way raises an exception in the RPC stub; the
// client contains it: the write keeps its Win32 error, the failure is
// logged, and the next forwarded write binds afresh and goes through.
TEST_F(RegistryClientTest, FailedCallKeepsTheWin32ErrorAndRebinds) {
    const struct {
        const char *name;
        sim::RpcCallFailure failure;
        DWORD exception;
        size_t received;  // requests the service recorded for the failed call
    } rows[] = {
        {"procedure faults", sim::RpcCallFailure::Fault, 5, 1},
        {"service ends during the call", sim::RpcCallFailure::EndsMidCall, 1726, 0},
        {"service refuses the caller", sim::RpcCallFailure::RefusesCaller, 5, 0},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registryService = {};
        machine.services.clear();
        machine.registryService.install(machine);
        machine.debug.clear();
        auto c = client(1, 1, 0, 0);
        ASSERT_EQ(setDword(*c, "Mode", 1), ERROR_SUCCESS);
        const size_t bindings = machine.registryService.clientBindings.size();
        const size_t handles = machine.handles.openCount();
        machine.registryService.failNextCall = row.failure;
        EXPECT_EQ(setDword(*c, "Mode", 2), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(machine.debug.contains("RegSrvExecute failed with exception " + std::to_string(row.exception)));
        EXPECT_EQ(received().size(), 1u + row.received);
        EXPECT_EQ(machine.registry.dwordValue(kRadioPath, "Mode"), 1u);
        EXPECT_EQ(c->IsConnected(), 0);
        EXPECT_LT(machine.handles.openCount(), handles);  // the binding was released
        // The service is back (or never left): the next write binds again.
        if (!machine.registryService.running(machine)) machine.registryService.install(machine);
        EXPECT_EQ(setDword(*c, "Mode", 3), ERROR_SUCCESS);
        EXPECT_EQ(c->IsConnected(), 1);
        EXPECT_EQ(machine.registryService.clientBindings.size(), bindings + 1);
        EXPECT_EQ(machine.registry.dwordValue(kRadioPath, "Mode"), 3u);
    }
    // The state query fails alike and answers "not ready".
    auto c = client(1, 1, 0, 0);
    EXPECT_EQ(c->IsServiceReady(), 1);
    machine.registryService.failNextCall = sim::RpcCallFailure::Fault;
    EXPECT_EQ(c->IsServiceReady(), 0);
    EXPECT_TRUE(machine.debug.contains("RegSrvGetStatus failed with exception 5"));
    EXPECT_EQ(c->IsServiceReady(), 1);
}

// The run time of Windows 2000/XP refuses the local mutual-authentication
// hint and security records newer than its own: there only the binding of
// that generation reaches the service (the parameters per OS code are in
// tests/api/registry_service_exports_test.cpp).
TEST_F(RegistryClientTest, OlderRunTimeTakesOnlyItsOwnBinding) {
    const struct {
        const char *name;
        DWORD minor;
    } rows[] = {{"Windows 2000", 0}, {"Windows XP", 1}, {"Windows XP x64", 2}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.setWindows(5, row.minor, 2600);
        machine.registryService = {};
        machine.services.clear();
        machine.registryService.install(machine);
        auto vistaBinding = client(1, 0, 1, 0);
        EXPECT_EQ(setDword(*vistaBinding, "Mode", 1), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(machine.registryService.clientBindings.empty());
        auto own = client(0, 0, 1, 0);
        EXPECT_EQ(setDword(*own, "Mode", 2), ERROR_SUCCESS);
        EXPECT_EQ(machine.registry.dwordValue(kRadioPath, "Mode"), 2u);
    }
}

TEST_F(RegistryClientTest, ServiceOnlyRequests) {
    machine.addAdapter();
    auto c = client(0, 1, 0, 0);  // the fall-back rule would refuse
    EXPECT_EQ(c->IsServiceReady(), 0);
    c->SetNetConfig("Wireless Network Connection", "192.168.10.1", "255.255.255.0", "192.168.10.254", "0");
    EXPECT_TRUE(received().empty());
    machine.registryService.install(machine);
    EXPECT_EQ(c->IsServiceReady(), 1);
    machine.registryService.readyState = 2;
    EXPECT_EQ(c->IsServiceReady(), 0);
    c->SetNetConfig("Wireless Network Connection", "192.168.10.1", "255.255.255.0", "192.168.10.254", "0");
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0][0], REGREQ_SET_NET_CONFIG);
    std::string tcpip = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" +
                        machine.adapters[0]->netCfgInstanceId;
    EXPECT_EQ(machine.registry.dwordValue(tcpip, "EnableDHCP"), 0u);
    EXPECT_EQ(machine.registry.stringValue(tcpip, "IPAddress"), "192.168.10.1");
    c->KeyDwordRequest("T", 1);
    EXPECT_EQ(received().size(), 2u);
}

// ---- password values ----

class PasswordValueTest : public RegistryClientTest {
protected:
    LONG setText(CRegistryClient &c, const char *name, const std::string &text, int encrypt = 1, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRadioKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        LONG rc = c.SetValue(key, name, 0, type, reinterpret_cast<const BYTE *>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1), kRadioKey, 0, HKEY_LOCAL_MACHINE, encrypt);
        RegCloseKey(key);
        return rc;
    }
    std::string stored(const char *name) { return machine.registry.stringValue(kRadioPath, name).value_or("<none>"); }
    CPasswordCrypt crypt;
};

TEST_F(PasswordValueTest, WhichValuesAreScrambled) {
    machine.setAdministrator(true);
    CRegistryClient c(1, 0, 1, 1, 1);
    const struct {
        const char *name;
        int encrypt;
        DWORD type;
        bool scrambled;
    } rows[] = {
        {"WPAPSK", 1, REG_SZ, true},       {"wpapsk", 1, REG_SZ, true},  // names match in any case
        {"LeapUserName", 1, REG_SZ, true}, {"TunnelID", 1, REG_SZ, true},
        {"WPAPSK", 0, REG_SZ, false},      {"WPAPSK", 1, REG_BINARY, false},
        {"SSID", 1, REG_SZ, false},        {"WEPKey5", 1, REG_SZ, false},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " encrypt " + std::to_string(row.encrypt) + " type " + std::to_string(row.type));
        ASSERT_EQ(setText(c, row.name, "secret phrase", row.encrypt, row.type), ERROR_SUCCESS);
        std::string s = stored(row.name);
        EXPECT_EQ(crypt.IsEncrypted(s.c_str()) == 1, row.scrambled) << s;
        if (row.scrambled) {
            EXPECT_EQ(s.size(), CPasswordCrypt::ScrambledLength(13));
            // Set with the scrambled text's length; Windows keeps the
            // terminator that follows it.
            EXPECT_EQ(machine.registry.value(kRadioPath, row.name)->data.size(), s.size() + 1);
            EXPECT_EQ(machine.registry.value(kRadioPath, row.name)->data.back(), 0);
        } else {
            EXPECT_EQ(s, "secret phrase");
        }
    }
    CRegistryClient off(1, 0, 0, 1, 1);
    ASSERT_EQ(setText(off, "Password", "plain"), ERROR_SUCCESS);
    EXPECT_EQ(stored("Password"), "plain");
}

TEST_F(PasswordValueTest, ReadBackInPlainText) {
    machine.setAdministrator(true);
    CRegistryClient c(1, 0, 1, 1, 1);
    CRegistryClient off(1, 0, 0, 1, 1);
    ASSERT_EQ(setText(c, "Key", "0123456789abc"), ERROR_SUCCESS);
    machine.registry.setString(kRadioPath, "ID", "QU1234", true);     // looks alike, too short
    machine.registry.setString(kRadioPath, "TunnelID", "QU0740FF");   // check byte disagrees
    const struct {
        const char *name;
        std::string plain;
    } rows[] = {{"Key", "0123456789abc"}, {"ID", "QU1234"}, {"TunnelID", "QU0740FF"}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        HKEY key = openRead(kRadioKey);
        char buffer[256];
        std::memset(buffer, 'x', sizeof(buffer));
        DWORD size = sizeof(buffer), type = 0;
        EXPECT_EQ(off.QueryValue(key, row.name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size, 1), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(std::string(buffer), row.plain);
        EXPECT_EQ(size, row.plain.size());
        RegCloseKey(key);
    }
}

TEST_F(PasswordValueTest, UnscramblingStaysInsideWhatWasRead) {
    machine.setAdministrator(true);
    CRegistryClient c(1, 0, 1, 1, 1);
    char scrambled[64];
    DWORD n = crypt.Encrypt(reinterpret_cast<const BYTE *>("abc"), 3, scrambled, sizeof(scrambled));
    // Stored without its terminator, read into a buffer of exactly its size.
    machine.registry.setString(kRadioPath, "WPAPSK", scrambled, false);
    HKEY key = openRead(kRadioKey);
    BYTE buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    DWORD size = n;
    EXPECT_EQ(c.QueryValue(key, "WPAPSK", nullptr, nullptr, buffer, &size, 1), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(reinterpret_cast<char *>(buffer), "abc");
    EXPECT_EQ(buffer[n], 'x');  // nothing written past the buffer given
    // A failed read leaves the buffer alone.
    std::memset(buffer, 'x', sizeof(buffer));
    size = 4;
    EXPECT_EQ(c.QueryValue(key, "WPAPSK", nullptr, nullptr, buffer, &size, 1), ERROR_MORE_DATA);
    EXPECT_EQ(size, n);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(c.QueryValue(key, "Missing", nullptr, nullptr, buffer, &size, 1), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(PasswordValueTest, LengthLimitAndEmptyValue) {
    machine.setAdministrator(true);
    CRegistryClient c(1, 0, 1, 1, 1);
    EXPECT_EQ(setText(c, "WPAPSK", std::string(kMaxPlainPasswordLength, 'p')), ERROR_SUCCESS);
    EXPECT_EQ(stored("WPAPSK").size(), CPasswordCrypt::ScrambledLength(kMaxPlainPasswordLength));  // 254
    EXPECT_EQ(setText(c, "Password", std::string(kMaxPlainPasswordLength + 1, 'p')), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(stored("Password"), "<none>");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRadioKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(c.SetValue(key, "LeapPassword", 0, REG_SZ, reinterpret_cast<const BYTE *>(""), 0, kRadioKey, 0,
                         HKEY_LOCAL_MACHINE, 1),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(machine.registry.value(kRadioPath, "LeapPassword")->data.size(), 0u);
    EXPECT_EQ(c.EncryptValue(""), "");
    EXPECT_EQ(c.EncryptValue(std::string(kMaxPlainPasswordLength + 1, 'p')), "");
    EXPECT_EQ(c.DecryptValue(c.EncryptValue("again")), "again");
}

TEST_F(PasswordValueTest, ForwardedPasswordTravelsScrambled) {
    machine.registryService.install(machine);
    auto c = client(1, 1, 1, 0);
    HKEY key = openRead(kRadioKey);
    const char secret[] = "hunter22";
    EXPECT_EQ(c->SetValue(key, "WPAPSK", 0, REG_SZ, reinterpret_cast<const BYTE *>(secret), sizeof(secret), kRadioKey,
                          0, HKEY_LOCAL_MACHINE, 1),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(received().size(), 1u);
    Bytes buffer = received()[0];
    std::string wire(buffer.begin(), buffer.end());
    EXPECT_EQ(wire.find(secret), std::string::npos);
    EXPECT_EQ(crypt.IsEncrypted(stored("WPAPSK").c_str()), 1);
    // The service stores the scrambled text as sent: its length, no
    // terminator.
    EXPECT_EQ(machine.registry.value(kRadioPath, "WPAPSK")->data.size(), CPasswordCrypt::ScrambledLength(8));
    EXPECT_FALSE(machine.debug.contains(secret));
}

}  // namespace
