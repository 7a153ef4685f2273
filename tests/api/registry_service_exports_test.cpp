// The registry service as the caller meets it through KOVA_WriteRegValue: a
// denied write goes to the service over a binding that the system's RPC run
// time accepts, and a service that faults, ends during the call or refuses
// the caller leaves the caller with a failure code, never an exception.
#include <gtest/gtest.h>

#include <rpc.h>

#include <string>

#include "korvane_library.h"

using kvtest::KorvaneLibrary;
using kvtest::call;

namespace {

using WriteRegValueFn = LONG(HKEY, LPCSTR, LPCSTR, const BYTE *, DWORD, DWORD);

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

}  // namespace
