// The exported lifecycle, the driver pass-through and the access-point
// object's operations, by guard family (api/guards.h).
#pragma once
#include <windows.h>

#include "api/exports.h"
#include "platform/adapter_record.h"
#include "softap/softap_records.h"

// Lifecycle: 1, -1 (caller tag refused) or -107 (Tirsel.dll not loaded).
KOVA_EXPORT LONG KOVA_Initial(LPCSTR callerTag, HWND notifyWindow);
KOVA_EXPORT void KOVA_DeInitial();
// The object's AdapterSelect result, or -2 / -9.
KOVA_EXPORT LONG KOVA_AdapterSelect(const AdapterRecord *adapterRecord, LONG reserved1, LONG reserved2);

// Coded family (-2 not initialised, -9 device gone).
KOVA_EXPORT LONG KOVA_OIDQueryInfo(DWORD oid, LPVOID buffer, DWORD length, LPDWORD bytesReturned);
KOVA_EXPORT LONG KOVA_OIDSetInfo(DWORD oid, LPVOID buffer, DWORD length);
KOVA_EXPORT LONG KOVA_GetMacAddrs(LPBYTE macAddress);  // 1, or -99 when the query fails
// The IP configuration of the given adapter; the guard still tests the
// selected one.
KOVA_EXPORT LONG KOVA_GetNetConfig(const AdapterRecord *adapterRecord, NetInfo *info);

// Coded family with the driver probe (-11 the driver does not answer).
KOVA_EXPORT LONG KOVA_ReadExtAPConfig(ExtAPConfigData *config);  // 1, or -5
KOVA_EXPORT LONG KOVA_HostedNetworkSetup(ExtAPConfigData config);  // 1 when set up, else 0
KOVA_EXPORT LONG KOVA_CheckAllowBW40ForBand(LPDWORD bandFlags);
KOVA_EXPORT LONG KOVA_WriteExtAPConfig(ExtAPConfigData config);

// Boolean family (0 when a guard fails).
KOVA_EXPORT LONG KOVA_Is80211NSupport();
KOVA_EXPORT LONG KOVA_Is80211ASupport();
KOVA_EXPORT LONG KOVA_QueryOPMode();
KOVA_EXPORT LONG KOVA_SetOPMode(LONG mode);
KOVA_EXPORT LONG KOVA_ResetStatisticsCounter();
KOVA_EXPORT LONG KOVA_QueryMacTableNOT_11N(LPVOID table);
KOVA_EXPORT LONG KOVA_QueryMacTable(LPVOID table);
KOVA_EXPORT LONG KOVA_QuerySTAConfig(LPVOID configuration);
KOVA_EXPORT LONG KOVA_Query80211CONFIGURATION(NDIS_802_11_CONFIGURATION *configuration);
KOVA_EXPORT LONG KOVA_QuerySignalStrength(LONG *rssi);
KOVA_EXPORT LONG KOVA_QueryEventTable(LPVOID table);
KOVA_EXPORT LONG KOVA_QueryAIRONETIP(LPVOID info);
KOVA_EXPORT LONG KOVA_QueryHWReg(QN_HARDWARE_REGISTER *reg);
KOVA_EXPORT LONG KOVA_SetHWReg(QN_HARDWARE_REGISTER *reg);
KOVA_EXPORT LONG KOVA_QueryRxAgcVgcTuning(LPDWORD value);
KOVA_EXPORT LONG KOVA_SetRxAgcVgcTuning(LPDWORD value);
KOVA_EXPORT LONG KOVA_SetGENMICERROR();
KOVA_EXPORT LONG KOVA_SetIMMEBA(ImmeBARecord record);
KOVA_EXPORT LONG KOVA_QueryBACap(BACapRecord *capability);
KOVA_EXPORT LONG KOVA_SetBACap(BACapRecord record);
KOVA_EXPORT LONG KOVA_QueryBATable(LPVOID table);
KOVA_EXPORT LONG KOVA_QuerySWRadioState(LONG *swOn, LONG *hwOn);
KOVA_EXPORT LONG KOVA_IsZeroConfig();
KOVA_EXPORT LONG KOVA_GetCurrentDeviceModel(LONG *modelIndex);
KOVA_EXPORT LONG KOVA_GetEEPROMVer(LPDWORD version);
KOVA_EXPORT LONG KOVA_GetFirmwareVer(LPDWORD version);
KOVA_EXPORT LONG KOVA_GetSideBandParaFromE2PROM_BG(LPLONG sideBand);
KOVA_EXPORT LONG KOVA_QueryInitialState(LPDWORD state);

// Boolean family with the driver probe.
KOVA_EXPORT LONG KOVA_QueryAntennaNumber(LPDWORD antennas);

// No result: nothing happens when a guard fails.
KOVA_EXPORT void KOVA_Set80211ACL(LPVOID list);

// Not exported: nothing calls them.
LONG KOVA_GetCompensativeWirelessMode(LONG *mode);
LONG KOVA_SetSWRadioState(LONG on);
