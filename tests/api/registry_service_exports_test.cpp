// The registry service as the caller meets it through KOVA_WriteRegValue: a
// denied write goes to the service over a binding that the system's RPC run
// time accepts, and a service that faults, ends during the call or refuses
// the caller, or does not store what it was sent, leaves the caller with a
// failure code, never an exception.
#include <gtest/gtest.h>

#include <rpc.h>

#include <cstring>
#include <string>
#include <vector>

#include "korvane_library.h"
#include "platform/password_crypt.h"

using kvtest::KorvaneLibrary;
using kvtest::call;

namespace {

using WriteRegValueFn = LONG(HKEY, LPCSTR, LPCSTR, const BYTE *, DWORD, DWORD);
using ReadRegValueFn = LONG(HKEY, LPCSTR, LPCSTR, LPDWORD, LPBYTE, LPDWORD);

const char kRadioKey[] = "SOFTWARE\\Quenta\\Radio";
const char kRadioPath[] = "HKLM\\SOFTWARE\\Quenta\\Radio";

LONG writeDword(KorvaneLibrary &lib, const char *name, DWORD value) {
    return call<WriteRegValueFn>(lib, "KOVA_WriteRegValue", HKEY_LOCAL_MACHINE, kRadioKey, name,
                                 reinterpret_cast<const BYTE *>(&value), static_cast<DWORD>(REG_DWORD),
                                 static_cast<DWORD>(4));
}

// A standard user whose settings let the service take the denied writes.
void arrange(sim::Machine &m) {
    m.setStandardUser();
    kvtest::writeSettings(m, "DebugMode=1\r\nAllowStandardUserSetAdvance=1\r\n");
    m.registry.create(kRadioPath);
    m.registryService.install(m);
}

TEST(RegistryServiceExports, BindingParametersPerOsCode) {
    const ULONG kVistaCapabilities = RPC_C_QOS_CAPABILITIES_MUTUAL_AUTH | RPC_C_QOS_CAPABILITIES_LOCAL_MA_HINT;
    const struct {
        const char *name;
        DWORD major, minor;
        BYTE product;
        bool amd64;
        LONG osCode;
        ULONG qosVersion, capabilities;
        const char *serverSid;
    } rows[] = {
        {"2000 Professional", 5, 0, VER_NT_WORKSTATION, false, 11, 1, RPC_C_QOS_CAPABILITIES_DEFAULT, ""},
        {"2000 Server", 5, 0, VER_NT_SERVER, false, 16, 1, RPC_C_QOS_CAPABILITIES_DEFAULT, ""},
        {"XP", 5, 1, VER_NT_WORKSTATION, false, 21, 1, RPC_C_QOS_CAPABILITIES_DEFAULT, ""},
        {"XP x64", 5, 2, VER_NT_WORKSTATION, true, 24, 1, RPC_C_QOS_CAPABILITIES_DEFAULT, ""},
        {"Server 2003", 5, 2, VER_NT_SERVER, false, 26, 1, RPC_C_QOS_CAPABILITIES_DEFAULT, ""},
        {"Server 2003 x64", 5, 2, VER_NT_SERVER, true, 27, 1, RPC_C_QOS_CAPABILITIES_DEFAULT, ""},
        {"Vista", 6, 0, VER_NT_WORKSTATION, false, 31, 3, kVistaCapabilities, "S-1-5-18"},
        {"Server 2008", 6, 0, VER_NT_SERVER, false, 36, 3, kVistaCapabilities, "S-1-5-18"},
        {"7", 6, 1, VER_NT_WORKSTATION, false, 41, 3, kVistaCapabilities, "S-1-5-18"},
        {"7 x64", 6, 1, VER_NT_WORKSTATION, true, 44, 3, kVistaCapabilities, "S-1-5-18"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        m.setWindows(row.major, row.minor, 3790, row.product);
        m.setArchitecture(row.amd64);
        arrange(m);
        KorvaneLibrary lib(m);
        ASSERT_EQ(call<LONG()>(lib, "KOVA_GetWinOS"), row.osCode);
        EXPECT_EQ(writeDword(lib, "Channel", 6), 1);
        ASSERT_EQ(m.registryService.clientBindings.size(), 1u);
        const sim::RpcClientSecurity &b = m.registryService.clientBindings[0];
        EXPECT_EQ(b.authnLevel, static_cast<ULONG>(RPC_C_AUTHN_LEVEL_PKT_PRIVACY));
        EXPECT_EQ(b.authnService, static_cast<ULONG>(RPC_C_AUTHN_WINNT));
        EXPECT_EQ(b.qosVersion, row.qosVersion);
        EXPECT_EQ(b.capabilities, row.capabilities);
        EXPECT_EQ(b.impersonationType, static_cast<ULONG>(RPC_C_IMP_LEVEL_IDENTIFY));
        EXPECT_EQ(b.serverSid, row.serverSid);
        // The key is created, then the value set.
        ASSERT_EQ(m.registryService.received().size(), 2u);
    }
}

TEST(RegistryServiceExports, FailingServiceGivesAFailureCodeAndTheNextWriteGoesThrough) {
    const struct {
        const char *name;
        sim::RpcCallFailure failure;
    } rows[] = {
        {"faults", sim::RpcCallFailure::Fault},
        {"ends during the call", sim::RpcCallFailure::EndsMidCall},
        {"refuses the caller", sim::RpcCallFailure::RefusesCaller},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        arrange(m);
        KorvaneLibrary lib(m);
        // The first request of the write, creating its key, fails: the
        // write reports the key's failure.
        m.registryService.failNextCall = row.failure;
        EXPECT_EQ(writeDword(lib, "Channel", 6), -4);
        EXPECT_TRUE(m.debug.contains("RegSrvExecute failed with exception"));
        EXPECT_FALSE(m.registry.dwordValue(kRadioPath, "Channel"));
        if (!m.registryService.running(m)) m.registryService.install(m);
        EXPECT_EQ(writeDword(lib, "Channel", 11), 1);
        EXPECT_EQ(m.registry.dwordValue(kRadioPath, "Channel"), 11u);
    }
}

// One request argument: its 32-bit length and its bytes.
struct Argument {
    DWORD length = 0;
    std::vector<BYTE> bytes;
};
std::vector<Argument> argumentsOf(const std::vector<BYTE> &request) {
    std::vector<Argument> out;
    size_t at = 2;
    for (BYTE i = 0; i < request[1] && at + 4 <= request.size(); ++i) {
        Argument a;
        std::memcpy(&a.length, request.data() + at, 4);
        if (a.length > request.size() - at - 4) break;
        const auto from = request.begin() + static_cast<long>(at + 4);
        a.bytes.assign(from, from + static_cast<long>(a.length));
        out.push_back(a);
        at += 4 + a.length;
    }
    return out;
}

struct SystemRow {
    const char *name;
    DWORD major, minor;
    bool amd64;
};
const SystemRow kSystems[] = {{"XP", 5, 1, false}, {"Windows 7", 6, 1, false}, {"Windows 7 x64", 6, 1, true}};

void onSystem(sim::Machine &m, const SystemRow &system) {
    m.setWindows(system.major, system.minor, system.major < 6 ? 2600 : 7601);
    m.setArchitecture(system.amd64);
    arrange(m);
}

// A password value forwarded for a standard user travels scrambled with the
// scrambled text's length, no terminator (2n+6 bytes, what the service
// expects), and reads back through the library's reader as the plain text
// with its length.
TEST(RegistryServiceExports, ForwardedPasswordIsSentWithoutTerminatorAndReadsBackPlain) {
    for (const auto &system : kSystems) {
        SCOPED_TRACE(system.name);
        sim::Machine m;
        onSystem(m, system);
        KorvaneLibrary lib(m);
        const char secret[] = "correct horse";
        const DWORD n = sizeof(secret) - 1;
        ASSERT_EQ(call<WriteRegValueFn>(lib, "KOVA_WriteRegValue", HKEY_LOCAL_MACHINE, kRadioKey, "WPAPSK",
                                        reinterpret_cast<const BYTE *>(secret), static_cast<DWORD>(REG_SZ),
                                        static_cast<DWORD>(sizeof(secret))),
                  1);
        auto received = m.registryService.received();
        ASSERT_EQ(received.size(), 2u);  // the key, then the value
        ASSERT_EQ(received[1][0], 1);
        auto args = argumentsOf(received[1]);
        ASSERT_EQ(args.size(), 6u);
        EXPECT_EQ(args[3].length, CPasswordCrypt::ScrambledLength(n));
        const std::string sent(args[3].bytes.begin(), args[3].bytes.end());
        EXPECT_EQ(sent.find('\0'), std::string::npos) << "no terminator";
        EXPECT_EQ(CPasswordCrypt().IsEncrypted(sent.c_str()), 1);
        DWORD dataLength = 0;
        std::memcpy(&dataLength, args[4].bytes.data(), 4);
        EXPECT_EQ(dataLength, CPasswordCrypt::ScrambledLength(n));

        char out[256];
        std::memset(out, 'x', sizeof(out));
        DWORD type = 0, length = sizeof(out);
        ASSERT_EQ(call<ReadRegValueFn>(lib, "KOVA_ReadRegValue", HKEY_LOCAL_MACHINE, kRadioKey, "WPAPSK", &type,
                                       reinterpret_cast<BYTE *>(out), &length),
                  1);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(length, n);
        EXPECT_STREQ(out, secret);
        EXPECT_FALSE(m.debug.contains(secret));
    }
}

// An empty password value reads as the empty text, length 0, whether it was
// stored with its terminator or without.
TEST(RegistryServiceExports, EmptyPasswordReadsBackWithLengthZero) {
    sim::Machine m;
    arrange(m);
    m.registry.setString(kRadioPath, "Password", "", true);
    m.registry.setString(kRadioPath, "LeapPassword", "", false);
    KorvaneLibrary lib(m);
    for (const char *name : {"Password", "LeapPassword"}) {
        SCOPED_TRACE(name);
        char out[16];
        std::memset(out, 'x', sizeof(out));
        DWORD type = 0, length = sizeof(out);
        ASSERT_EQ(call<ReadRegValueFn>(lib, "KOVA_ReadRegValue", HKEY_LOCAL_MACHINE, kRadioKey, name, &type,
                                       reinterpret_cast<BYTE *>(out), &length),
                  1);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(out[0], '\0');
    }
}

// The service answers nothing, so the value is read back: a service that
// stored it elsewhere (a 64-bit service writes HKLM\SOFTWARE in the 64-bit
// view, where the 32-bit library does not read) leaves the write failed,
// with a level-1 line. Under HKLM\SYSTEM, which both views share, the same
// write goes through.
TEST(RegistryServiceExports, ForwardedWriteThatDoesNotReadBackFails) {
    const char kSystemKey[] = "SYSTEM\\CurrentControlSet\\Services\\quwlan\\Parameters";
    for (const auto &system : kSystems) {
        SCOPED_TRACE(system.name);
        sim::Machine m;
        onSystem(m, system);
        m.registry.create(std::string("HKLM\\") + kSystemKey);
        m.registryService.sees32BitView = false;
        KorvaneLibrary lib(m);
        const DWORD channel = 6;
        auto write = [&](const char *key) {
            return call<WriteRegValueFn>(lib, "KOVA_WriteRegValue", HKEY_LOCAL_MACHINE, key, "Channel",
                                         reinterpret_cast<const BYTE *>(&channel), static_cast<DWORD>(REG_DWORD),
                                         static_cast<DWORD>(4));
        };
        EXPECT_EQ(write(kRadioKey), system.amd64 ? -6 : 1);
        EXPECT_EQ(m.debug.contains("the registry service did not store Channel as sent"), system.amd64);
        EXPECT_EQ(write(kSystemKey), 1);
        EXPECT_EQ(m.registry.dwordValue(std::string("HKLM\\") + kSystemKey, "Channel"), 6u);
    }
}

}  // namespace
