/*
 * A caller of Korvane.dll written against the public header only, as a
 * Windows developer would write one: built once as C89 (header_c.exe) and
 * once as C++ (header_cpp.exe, tests/wine/header_check.cpp), linked with the
 * import library, and run under Wine. It calls every export once before
 * KOVA_Initial, where the guard families give known answers and no adapter
 * is needed, then the exports that need no guard against what the system
 * answers, then KOVA_Initial itself.
 *
 *   header_c.exe      (Korvane.dll beside it or on the path)
 */
#include <stdio.h>
#include <string.h>

#include "api/Korvane.h"

#ifndef KORVANE_CALLER_TAG
#define KORVANE_CALLER_TAG "KOVAAP"
#endif

static int g_passed = 0, g_failed = 0;

static void check(int ok, const char *what, long got) {
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        printf("FAIL %s (got %ld)\n", what, got);
    }
}

/* An export without arguments and the answer it must give. */
#define CHECK_NO_ARGUMENTS(fn, expected)          \
    do {                                          \
        LONG got_ = fn();                         \
        check(got_ == (expected), #fn, got_);     \
    } while (0)

/* Whether n bytes at p all still hold the sentinel byte. */
static int untouched(const void *p, size_t n) {
    const BYTE *b = (const BYTE *)p;
    size_t i;
    for (i = 0; i < n; ++i)
        if (b[i] != 0xA5) return 0;
    return 1;
}

static void guards_before_initial(void) {
    BYTE buffer[4096];
    KOVA_AdapterRecord adapter;
    KOVA_NetInfo net;
    KOVA_ExtAPConfigData ext;
    KOVA_NDIS_802_11_CONFIGURATION configuration;
    KOVA_QN_HARDWARE_REGISTER reg;
    KOVA_ImmeBARecord immediate;
    KOVA_BACapRecord capability;
    KOVA_pApConfigData config;
    KOVA_ApOidRecords records;
    KOVA_ApWLANStatus status;
    DWORD dw;
    LONG l1, l2;
    WORD word;

    /* The exports without arguments, by guard family. */
    CHECK_NO_ARGUMENTS(KOVA_InitAPSettings, KOVA_E_NOT_INITIALISED);
    CHECK_NO_ARGUMENTS(KOVA_DeleteVistaWindowsProfile, KOVA_E_NOT_INITIALISED);
    CHECK_NO_ARGUMENTS(KOVA_WlanDeleteAllQuentaWindowsProfiles, KOVA_E_NOT_INITIALISED);
    CHECK_NO_ARGUMENTS(KOVA_Is80211NSupport, 0);
    CHECK_NO_ARGUMENTS(KOVA_Is80211ASupport, 0);
    CHECK_NO_ARGUMENTS(KOVA_QueryOPMode, 0);
    CHECK_NO_ARGUMENTS(KOVA_ResetStatisticsCounter, 0);
    CHECK_NO_ARGUMENTS(KOVA_SetGENMICERROR, 0);
    CHECK_NO_ARGUMENTS(KOVA_IsZeroConfig, 0);
    CHECK_NO_ARGUMENTS(KOVA_CheckIEEE80211H, 0);
    CHECK_NO_ARGUMENTS(KOVA_EnableDhcpServer, 0);
    CHECK_NO_ARGUMENTS(KOVA_DisableDhcpServer, 0);

    memset(&adapter, 0, sizeof(adapter));
    memset(buffer, 0xA5, sizeof(buffer));
    memset(&net, 0xA5, sizeof(net));
    memset(&ext, 0xA5, sizeof(ext));
    memset(&configuration, 0xA5, sizeof(configuration));
    memset(&reg, 0xA5, sizeof(reg));
    memset(&immediate, 0, sizeof(immediate));
    memset(&capability, 0xA5, sizeof(capability));
    memset(&config, 0xA5, sizeof(config));
    memset(&records, 0xA5, sizeof(records));
    memset(&status, 0xA5, sizeof(status));

    /* Coded: not initialised. */
    check(KOVA_AdapterSelect(&adapter, 0, 0) == KOVA_E_NOT_INITIALISED, "KOVA_AdapterSelect", 0);
    check(KOVA_OIDQueryInfo(0x0D710181, buffer, 4, &dw) == KOVA_E_NOT_INITIALISED, "KOVA_OIDQueryInfo", 0);
    check(KOVA_OIDSetInfo(0x0D710181, buffer, 4) == KOVA_E_NOT_INITIALISED, "KOVA_OIDSetInfo", 0);
    check(KOVA_GetMacAddrs(buffer) == KOVA_E_NOT_INITIALISED, "KOVA_GetMacAddrs", 0);
    check(KOVA_GetNetConfig(&adapter, &net) == KOVA_E_NOT_INITIALISED && untouched(&net, sizeof(net)),
          "KOVA_GetNetConfig", 0);
    check(KOVA_ConvertRssiToSignalQuality(-50) == KOVA_E_NOT_INITIALISED, "KOVA_ConvertRssiToSignalQuality", 0);
    check(KOVA_GetAPDefault(&config) == KOVA_E_NOT_INITIALISED && untouched(&config, sizeof(config)),
          "KOVA_GetAPDefault", 0);
    check(KOVA_ReadExtAPConfig(&ext) == KOVA_E_NOT_INITIALISED && untouched(&ext, sizeof(ext)),
          "KOVA_ReadExtAPConfig", 0);
    check(KOVA_HostedNetworkSetup(ext) == KOVA_E_NOT_INITIALISED, "KOVA_HostedNetworkSetup", 0);
    check(KOVA_WriteExtAPConfig(ext) == KOVA_E_NOT_INITIALISED, "KOVA_WriteExtAPConfig", 0);
    dw = 3;
    check(KOVA_CheckAllowBW40ForBand(&dw) == KOVA_E_NOT_INITIALISED && dw == 3, "KOVA_CheckAllowBW40ForBand", 0);

    /* Boolean: 0, outputs untouched. */
    check(KOVA_SetOPMode(1) == 0, "KOVA_SetOPMode", 0);
    check(KOVA_QueryMacTableNOT_11N(buffer) == 0, "KOVA_QueryMacTableNOT_11N", 0);
    check(KOVA_QueryMacTable(buffer) == 0, "KOVA_QueryMacTable", 0);
    check(KOVA_QuerySTAConfig(buffer) == 0, "KOVA_QuerySTAConfig", 0);
    check(KOVA_Query80211CONFIGURATION(&configuration) == 0 && untouched(&configuration, sizeof(configuration)),
          "KOVA_Query80211CONFIGURATION", 0);
    check(KOVA_QuerySignalStrength(&l1) == 0, "KOVA_QuerySignalStrength", 0);
    check(KOVA_QueryEventTable(buffer) == 0, "KOVA_QueryEventTable", 0);
    check(KOVA_QueryAIRONETIP(buffer) == 0, "KOVA_QueryAIRONETIP", 0);
    check(KOVA_QueryHWReg(&reg) == 0 && untouched(&reg, sizeof(reg)), "KOVA_QueryHWReg", 0);
    check(KOVA_SetHWReg(&reg) == 0, "KOVA_SetHWReg", 0);
    check(KOVA_QueryRxAgcVgcTuning(&dw) == 0, "KOVA_QueryRxAgcVgcTuning", 0);
    check(KOVA_SetRxAgcVgcTuning(&dw) == 0, "KOVA_SetRxAgcVgcTuning", 0);
    check(KOVA_SetIMMEBA(immediate) == 0, "KOVA_SetIMMEBA", 0);
    check(KOVA_QueryBACap(&capability) == 0 && untouched(&capability, sizeof(capability)), "KOVA_QueryBACap", 0);
    check(KOVA_SetBACap(capability) == 0, "KOVA_SetBACap", 0);
    check(KOVA_QueryBATable(buffer) == 0, "KOVA_QueryBATable", 0);
    check(KOVA_QuerySWRadioState(&l1, &l2) == 0, "KOVA_QuerySWRadioState", 0);
    check(KOVA_GetCurrentDeviceModel(&l1) == 0, "KOVA_GetCurrentDeviceModel", 0);
    check(KOVA_GetEEPROMVer(&dw) == 0, "KOVA_GetEEPROMVer", 0);
    check(KOVA_GetFirmwareVer(&dw) == 0, "KOVA_GetFirmwareVer", 0);
    check(KOVA_GetSideBandParaFromE2PROM_BG(&l1) == 0, "KOVA_GetSideBandParaFromE2PROM_BG", 0);
    check(KOVA_QueryInitialState(&dw) == 0, "KOVA_QueryInitialState", 0);
    check(KOVA_QueryAntennaNumber(&dw) == 0, "KOVA_QueryAntennaNumber", 0);
    check(KOVA_QueryApWLANStatus(&status) == 0 && untouched(&status, sizeof(status)), "KOVA_QueryApWLANStatus", 0);
    check(KOVA_QueryCountryRegion(&dw, &l1, &l2) == 0, "KOVA_QueryCountryRegion", 0);
    check(KOVA_QueryAuthMode(&l1) == 0, "KOVA_QueryAuthMode", 0);
    check(KOVA_ReadAuthMode(&l1) == 0, "KOVA_ReadAuthMode", 0);
    check(KOVA_ReadConfigData(&config) == 0 && untouched(&config, sizeof(config)), "KOVA_ReadConfigData", 0);
    check(KOVA_ReadAccessPolicy((LPSTR)buffer) == 0, "KOVA_ReadAccessPolicy", 0);
    check(KOVA_ReadAccessList(buffer) == 0, "KOVA_ReadAccessList", 0);
    check(KOVA_WriteAccessPolicy(1) == 0, "KOVA_WriteAccessPolicy", 0);
    check(KOVA_WriteAccessList("", 0) == 0, "KOVA_WriteAccessList", 0);
    check(KOVA_ReadBACap(&dw) == 0, "KOVA_ReadBACap", 0);

    /* No result: nothing happens, the outputs keep their sentinel. */
    KOVA_Set80211ACL(buffer);
    KOVA_SetConfigData(&config, &records);
    check(untouched(&records, sizeof(records)), "KOVA_SetConfigData leaves the records", 0);
    KOVA_WriteandSetConfigData(config, records);
    KOVA_SetAuthSecuKey(&config.dataDlgAuthSecu, "Lab", 3);
    KOVA_GetCountryChannel(buffer, buffer + 64, &l1, &l2, 0, 0);
    check(untouched(buffer, 128), "KOVA_GetCountryChannel leaves the lists", 0);
    word = 0x5A5A;
    KOVA_QueryHTStatus(&word);
    check(word == 0x5A5A, "KOVA_QueryHTStatus leaves the word", word);
    KOVA_RestoreStationSetting();
    KOVA_WriteBACap(1);
    KOVA_ConvertMACStrToByte("00-11-22-33-44-55", buffer + 256);
    check(untouched(buffer + 256, 6), "KOVA_ConvertMACStrToByte leaves the address", 0);
    KOVA_SetVistaWindowsProfile("Lab", 3);
}

static void without_guard(void) {
    OSVERSIONINFOA version;
    BYTE address[4];
    char text[256];
    BYTE list[4 + 2 * sizeof(KOVA_AdapterRecord)];
    KOVA_AdapterRecord adapter;
    char path[MAX_PATH];
    HKEY key;
    DWORD type, length;
    LONG got;
    const char greeting[] = "hello";

    memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    got = KOVA_GetWinOS();
    check(version.dwMajorVersion >= 6 ? got > 30 : (got > 0 && got <= 30), "KOVA_GetWinOS", got);
    got = KOVA_IsWow64();
    check(got == 0 || got == 1, "KOVA_IsWow64", got);
    got = KOVA_DetectUserAdmin();
    check(got == 0 || got == 1, "KOVA_DetectUserAdmin", got);
    got = KOVA_DetectMoreThanOneProcess();
    check(got == 0 || got == 1, "KOVA_DetectMoreThanOneProcess", got);
    GetModuleFileNameA(NULL, path, sizeof(path));
    check(KOVA_IsFileExist(path) == 1, "KOVA_IsFileExist on this program", 0);
    strcat(path, ".missing");
    check(KOVA_IsFileExist(path) == 0, "KOVA_IsFileExist on a missing file", 0);
    KOVA_StopXpZeroConfig();
    check(KOVA_FrequencyToChannel(2437000) == 6, "KOVA_FrequencyToChannel", KOVA_FrequencyToChannel(2437000));
    check(KOVA_ChannelToFrequency(6) == 2437000, "KOVA_ChannelToFrequency", KOVA_ChannelToFrequency(6));
    got = KOVA_StrToIPData("192.168.10.254", address);
    check(got == 1 && address[0] == 192 && address[3] == 254, "KOVA_StrToIPData", got);
    memset(text, 0, sizeof(text));
    KOVA_IPDataToStr(address, text);
    check(strcmp(text, "192.168.10.254") == 0, "KOVA_IPDataToStr", 0);
    check(KOVA_StrToIPData("not an address", address) == -1, "KOVA_StrToIPData refuses text", 0);

    /* No HWID.ini beside this program: no adapter of the maker. */
    memset(list, 0xA5, sizeof(list));
    got = KOVA_GetAvailableAdapters((KOVA_AdapterList *)list, 2);
    check(got != 1 || ((KOVA_AdapterList *)list)->nCount == 0, "KOVA_GetAvailableAdapters finds no adapter", got);
    memset(&adapter, 0, sizeof(adapter));
    strcpy(adapter.szDevicePath, "\\\\.\\{00000000-0000-0000-0000-000000000000}");
    check(KOVA_IsDeviceExist(&adapter) == 0, "KOVA_IsDeviceExist on a made-up device", 0);
    memset(text, 0, sizeof(text));
    KOVA_GetDriverPath(&adapter, text);

    /* A registry value round trip under HKEY_CURRENT_USER. */
    got = KOVA_WriteRegValue(HKEY_CURRENT_USER, "Software\\KorvaneHeaderCheck", "Greeting", (const BYTE *)greeting,
                             REG_SZ, (DWORD)strlen(greeting));
    check(got == 1, "KOVA_WriteRegValue", got);
    memset(text, 0, sizeof(text));
    type = 0;
    length = sizeof(text);
    got = KOVA_ReadRegValue(HKEY_CURRENT_USER, "Software\\KorvaneHeaderCheck", "Greeting", &type, (LPBYTE)text,
                            &length);
    check(got == 1 && type == REG_SZ && strcmp(text, greeting) == 0, "KOVA_ReadRegValue reads it back", got);
    length = sizeof(text);
    got = KOVA_ReadRegValue(HKEY_CURRENT_USER, "Software\\KorvaneHeaderCheck", "Missing", &type, (LPBYTE)text,
                            &length);
    check(got == -5, "KOVA_ReadRegValue of a missing value", got);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteKeyA(key, "KorvaneHeaderCheck");
        RegCloseKey(key);
    }

    memset(text, 0, sizeof(text));
    KOVA_QuGetRegValue(text);
    check(KOVA_SetFirewall(path, L"Korvane header check") == 1, "KOVA_SetFirewall", 0);
}

#ifdef KORVANE_FILE_VERSION
/* The version resource says what the build settings say. */
static void version_resource(void) {
    char path[MAX_PATH];
    static BYTE info[8192];
    DWORD size, handle = 0;
    VS_FIXEDFILEINFO *fixed = NULL;
    char *text = NULL;
    UINT length = 0;
    char version[64];
    HMODULE dll = GetModuleHandleA("Korvane.dll");
    check(dll != NULL && GetModuleFileNameA(dll, path, sizeof(path)) > 0, "Korvane.dll is loaded", 0);
    size = GetFileVersionInfoSizeA(path, &handle);
    check(size > 0 && size <= sizeof(info) && GetFileVersionInfoA(path, 0, sizeof(info), info),
          "Korvane.dll has a version resource", (long)size);
    if (VerQueryValueA(info, "\\", (LPVOID *)&fixed, &length) && fixed) {
        sprintf(version, "%lu.%lu.%lu.%lu", (unsigned long)HIWORD(fixed->dwFileVersionMS),
                (unsigned long)LOWORD(fixed->dwFileVersionMS), (unsigned long)HIWORD(fixed->dwFileVersionLS),
                (unsigned long)LOWORD(fixed->dwFileVersionLS));
        check(strcmp(version, KORVANE_FILE_VERSION) == 0, "file version number " KORVANE_FILE_VERSION, 0);
        check((fixed->dwFileType == VFT_DLL), "file type DLL", (long)fixed->dwFileType);
    } else {
        check(0, "fixed version information", 0);
    }
    check(VerQueryValueA(info, "\\StringFileInfo\\040904B0\\CompanyName", (LPVOID *)&text, &length) &&
              strcmp(text, KORVANE_COMPANY) == 0,
          "company " KORVANE_COMPANY, 0);
    check(VerQueryValueA(info, "\\StringFileInfo\\040904B0\\ProductVersion", (LPVOID *)&text, &length) &&
              strcmp(text, KORVANE_PRODUCT_VERSION) == 0,
          "product version " KORVANE_PRODUCT_VERSION, 0);
    check(VerQueryValueA(info, "\\StringFileInfo\\040904B0\\FileDescription", (LPVOID *)&text, &length) &&
              length > 1,
          "file description", 0);
}
#endif

int main(void) {
    LONG got;
#ifdef KORVANE_FILE_VERSION
    version_resource();
#endif
    guards_before_initial();
    without_guard();

    got = KOVA_Initial("not the tag", NULL);
    check(got == KOVA_E_CALLER_TAG, "KOVA_Initial refuses another caller tag", got);
    /* Tirsel.dll, the DHCP server, is not beside this program. */
    got = KOVA_Initial(KORVANE_CALLER_TAG, NULL);
    check(got == 1 || got == KOVA_E_NO_TIRSEL, "KOVA_Initial", got);
    KOVA_DeInitial();

    printf("%s: every export called through Korvane.h\n",
#ifdef __cplusplus
           "C++"
#else
           "C"
#endif
    );
    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed ? 1 : 0;
}
