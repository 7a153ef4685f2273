// The exported functions as the library declares them: the public header
// api/Korvane.h, with the library's own records in its declarations. Every
// file that defines an export includes this, so a definition that strays
// from the public declaration (name, arguments, result, convention) does not
// compile, and the checks below hold the public records to the library's.
#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/adapter_record.h"
#include "platform/ndis_oids.h"
#include "platform/net_config.h"
#include "softap/ap_config.h"
#include "softap/softap_records.h"
#include "softap/wlan_status.h"

#define KOVA_API
#define KOVA_RECORD(name) name
#include "api/Korvane.h"

// Extern "C", the default C calling convention, exported by the plain name
// through Korvane.def.
#define KOVA_EXPORT extern "C"

#define KOVA_SAME_RECORD(name) static_assert(sizeof(KOVA_##name) == sizeof(name), "public " #name " differs")
#define KOVA_SAME_FIELD(name, field) \
    static_assert(offsetof(KOVA_##name, field) == offsetof(name, field), "public " #name "::" #field " moved")
KOVA_SAME_RECORD(AdapterRecord);
KOVA_SAME_FIELD(AdapterRecord, szHardwareIdPattern);
KOVA_SAME_FIELD(AdapterRecord, szDriverInstance);
KOVA_SAME_FIELD(AdapterRecord, szFriendlyName);
KOVA_SAME_FIELD(AdapterRecord, szDevicePath);
KOVA_SAME_FIELD(AdapterRecord, szNetCfgInstanceId);
KOVA_SAME_FIELD(AdapterRecord, szNtDeviceName);
KOVA_SAME_FIELD(AdapterRecord, szLocation);
KOVA_SAME_FIELD(AdapterRecord, szManufacturer);
KOVA_SAME_FIELD(AdapterRecord, nModelIndex);
KOVA_SAME_FIELD(AdapterList, records);
KOVA_SAME_RECORD(NetInfo);
KOVA_SAME_FIELD(NetInfo, IpAddrs);
KOVA_SAME_FIELD(NetInfo, SecondaryServer);
KOVA_SAME_RECORD(ExtAPConfigData);
KOVA_SAME_FIELD(ExtAPConfigData, nChannel);
KOVA_SAME_FIELD(ExtAPConfigData, Key);
KOVA_SAME_FIELD(ExtAPConfigData, dwKeyLength);
KOVA_SAME_FIELD(ExtAPConfigData, dwMaxNumOfClient);
KOVA_SAME_FIELD(ExtAPConfigData, VMPortNetInfo);
KOVA_SAME_RECORD(BACapRecord);
KOVA_SAME_RECORD(ImmeBARecord);
KOVA_SAME_FIELD(ImmeBARecord, wValue3);
KOVA_SAME_RECORD(NDIS_802_11_SSID);
KOVA_SAME_RECORD(dataDlgAuthSecu);
KOVA_SAME_FIELD(dataDlgAuthSecu, chPSKKey);
KOVA_SAME_FIELD(dataDlgAuthSecu, nPSKKeyLen);
KOVA_SAME_FIELD(dataDlgAuthSecu, dwRadiusIP);
KOVA_SAME_FIELD(dataDlgAuthSecu, chRadiusKey);
KOVA_SAME_FIELD(dataDlgAuthSecu, nKeyIndex);
KOVA_SAME_FIELD(dataDlgAuthSecu, chWEPKey1);
KOVA_SAME_FIELD(dataDlgAuthSecu, chWEPKey4);
KOVA_SAME_RECORD(pApConfigData);
KOVA_SAME_FIELD(pApConfigData, wirelessMode);
KOVA_SAME_FIELD(pApConfigData, lFreq);
KOVA_SAME_FIELD(pApConfigData, HT_PhyMode);
KOVA_SAME_FIELD(pApConfigData, nCountryRegion_11A);
KOVA_SAME_FIELD(pApConfigData, bAutoChanSel);
KOVA_SAME_FIELD(pApConfigData, dataDlgAuthSecu);
KOVA_SAME_FIELD(pApConfigData, nIdleTime);
KOVA_SAME_RECORD(ApOidRecords);
KOVA_SAME_FIELD(ApOidRecords, apConfig.AgeoutTime);
KOVA_SAME_FIELD(ApOidRecords, radiusData);
KOVA_SAME_FIELD(ApOidRecords, radiusData.RediusKey);
KOVA_SAME_FIELD(ApOidRecords, wpaRekey);
KOVA_SAME_RECORD(QN_HARDWARE_REGISTER);
KOVA_SAME_FIELD(QN_HARDWARE_REGISTER, Value);
KOVA_SAME_RECORD(NDIS_802_11_CONFIGURATION);
KOVA_SAME_FIELD(NDIS_802_11_CONFIGURATION, FHConfig);
KOVA_SAME_RECORD(NDIS_802_11_STATISTICS);
KOVA_SAME_FIELD(NDIS_802_11_STATISTICS, DecryptFailureCount);
KOVA_SAME_RECORD(ApWLANStatus);
KOVA_SAME_FIELD(ApWLANStatus, Ssid);
KOVA_SAME_FIELD(ApWLANStatus, Configuration);
KOVA_SAME_FIELD(ApWLANStatus, LinkStatus);
KOVA_SAME_FIELD(ApWLANStatus, TxRate);
KOVA_SAME_FIELD(ApWLANStatus, HtTransmitSetting);
KOVA_SAME_FIELD(ApWLANStatus, Statistics);
KOVA_SAME_FIELD(ApWLANStatus, WEPICVErrorCount);
KOVA_SAME_FIELD(ApWLANStatus, AdapterNetInfo);
KOVA_SAME_FIELD(ApWLANStatus, ConnectionMode);
KOVA_SAME_FIELD(ApWLANStatus, ProfileName);
KOVA_SAME_FIELD(ApWLANStatus, Dot1xEnabled);
#undef KOVA_SAME_FIELD
#undef KOVA_SAME_RECORD

// Not exported: nothing calls it.
LONG KOVA_GetWinEdition();
