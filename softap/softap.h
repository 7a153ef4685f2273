// The access-point object: one per process, created by KOVA_Initial as the
// class of the running Windows generation. The base holds the selected
// adapter, the two OID primitives every other operation goes through, and
// the logic that is the same on every generation; each operation whose
// driver request differs between generations answers "not supported" here
// (0, or no effect) and is replaced by SoftAP_XP or SoftAP_Vista.
//
// The virtual operations are declared in one fixed order; later work on
// configuration, status and defaults fills in base operations or overrides
// them, never reorders them.
#pragma once
#include <windows.h>

#include <cstring>

#include "platform/adapter_record.h"
#include "platform/ndis_oids.h"
#include "softap/softap_records.h"
#include "softap/wlan_status.h"
#include "afx/afxmt.h"

class CRegistryClient;
struct KeyLogNames;  // softap/security_keys.h

class SoftAP {
public:
    explicit SoftAP(CRegistryClient *registryClient);
    virtual ~SoftAP();
    SoftAP(const SoftAP &) = delete;
    SoftAP &operator=(const SoftAP &) = delete;

    // Takes a copy of the selected adapter record (1300 bytes); the two
    // reserved arguments are not used.
    virtual LONG AdapterSelect(const AdapterRecord *record, LONG reserved1, LONG reserved2);
    virtual LONG DeInit();
    // The driver requests on the object's adapter: every other operation
    // reaches the driver only through these two.
    virtual LONG OIDQueryInfo(ULONG oid, PVOID buffer, ULONG length, PULONG bytesReturned);
    virtual LONG OIDSetInfo(ULONG oid, PVOID buffer, ULONG length);
    virtual LONG Is80211aSupport();
    virtual LONG QueryOPMode();
    virtual LONG SetOPMode(LONG mode);
    virtual LONG ResetStatisticsCounter();
    virtual LONG QueryMacTableNOT_11N(PVOID table);   // kMacTableSizeNot11n bytes
    virtual LONG QueryMacTable(PVOID table);          // kMacTableSize bytes
    virtual void Set80211ACL(PVOID list);             // kAccessControlListSize bytes
    virtual LONG Query80211CONFIGURATION(NDIS_802_11_CONFIGURATION *configuration);
    virtual LONG QueryApWLANStatus(ApWLANStatus *status);
    virtual LONG QuerySTAConfig(PVOID configuration);  // kStationConfigSize bytes
    virtual LONG ReadConfigData(pApConfigData *config);
    virtual void WriteandSetConfigData(pApConfigData config, ApOidRecords records);
    virtual void SetConfigData(pApConfigData *config, ApOidRecords *records);
    virtual LONG DeleteVistaWindowsProfile();
    virtual void SetVistaWindowsProfile(LPCSTR ssid, LONG length);
    virtual LONG QuerySignalStrength(LONG *rssi);
    virtual LONG QueryEventTable(PVOID table);        // kEventTableSize bytes
    virtual LONG QueryAIRONETIP(PVOID info);          // kAironetIpInfoSize bytes
    virtual LONG QueryHWReg(QN_HARDWARE_REGISTER *reg);
    virtual LONG SetHWReg(QN_HARDWARE_REGISTER *reg);
    virtual LONG QueryRxAgcVgcTuning(DWORD *value);
    virtual LONG SetRxAgcVgcTuning(DWORD *value);
    virtual LONG SetGENMICERROR();
    virtual LONG SetIMMEBA(ImmeBARecord record);
    virtual LONG QueryBACap(BACapRecord *capability);
    virtual LONG SetBACap(BACapRecord record);
    virtual LONG QueryBATable(PVOID table);           // kBaTableSize bytes
    virtual LONG GetAPDefault(pApConfigData *config);
    virtual LONG QuerySWRadioState(LONG *swOn, LONG *hwOn);
    virtual LONG SetSWRadioState(LONG on);
    virtual LONG ReadExtAPConfig(ExtAPConfigData *config, LPCSTR driverInstance);
    virtual DWORD HostedNetworkSetup(ExtAPConfigData config, LPCSTR hardwareIdPattern);
    virtual LONG CheckAllowBW40ForBand(DWORD *bandFlags);
    virtual LONG WriteExtAPConfig(ExtAPConfigData config, LPCSTR driverInstance);
    virtual LONG WlanDeleteAllQuentaWindowsProfiles();

    // 1 when the chip family and "CountryWirelessMode" allow 802.11n.
    LONG Is80211nSupport();
    // Replaces *mode by the nearest wireless mode the adapter supports;
    // always 1.
    LONG GetCompensativeWirelessMode(LONG *mode);
    // "CountryWirelessMode" of the driver key: 1 when it was read.
    LONG GetCountryWirelessModeInfoFromReg(DWORD *value);
private:
    struct KeptRead {
        bool active = true;  // the apply still serves reads from it
        bool done = false;   // its read has been made
        LONG result = 0;
        DWORD value = 0;
    };

public:
    // While an apply runs, the stored "CountryWirelessMode" is read once:
    // the first read is kept and answers the later ones (which log as a read
    // does) until the scope ends; a nested apply reads afresh and ends the
    // outer one's kept read. The kept read belongs to the applying thread, so
    // that two applies or a poll on other threads never share it.
    class OneApplyScope {
    public:
        explicit OneApplyScope(SoftAP &ap) : ap_(ap), outer_(t_innermost.Get()) { t_innermost.Set(this); }
        ~OneApplyScope() {
            t_innermost.Set(outer_);
            for (OneApplyScope *s = outer_; s; s = s->outer_)
                if (&s->ap_ == &ap_) s->kept_.active = false;
        }
        OneApplyScope(const OneApplyScope &) = delete;
        OneApplyScope &operator=(const OneApplyScope &) = delete;
        // The kept read of the innermost apply of ap on this thread while it
        // serves reads; null otherwise.
        static KeptRead *Of(const SoftAP &ap) {
            for (OneApplyScope *s = t_innermost.Get(); s; s = s->outer_)
                if (&s->ap_ == &ap) return s->kept_.active ? &s->kept_ : nullptr;
            return nullptr;
        }

    private:
        SoftAP &ap_;
        OneApplyScope *outer_;
        KeptRead kept_;
        static inline CThreadLocalPointer<OneApplyScope> t_innermost;
    };

    const AdapterRecord &Adapter() const { return m_Adapter; }
    // Whether the object took over this selected record, with a driver
    // instance: without one it has no device to ask and no driver key to
    // write, and with another (a selection it did not take) its requests
    // and writes would reach an adapter the caller no longer selects.
    bool HoldsAdapter(const AdapterRecord &selected) const {
        return m_Adapter.szDriverInstance[0] != '\0' && std::memcmp(&m_Adapter, &selected, sizeof(m_Adapter)) == 0;
    }

    // Copies every value of the adapter's "ApDefault" subkey into its
    // driver key, types and stored bytes unchanged (scrambled values stay
    // scrambled); a failure is logged.
    void CopyApDefaultToAdapterKey();

    // ---- authentication, ciphers and keys (security_keys.cpp; see
    // softap/security_keys.h). The maps choose the numbering by the OS code
    // of the moment.
    static DWORD AuthModeToDriver(LONG recordCode);
    static LONG AuthModeFromDriver(DWORD driverCode);
    static DWORD EncryptionToDriver(LONG recordCode);
    static LONG EncryptionFromDriver(DWORD driverCode);
    // 1 when the driver answered; *mode is the record code (open when not).
    LONG QueryAuthMode(LONG *mode);
    // The QuGetRegValue result of reading the stored mode from "ApDefault";
    // *mode is changed only on 1.
    LONG ReadAuthMode(LONG *mode);
    // Fills a zeroed key record of capacity bytes from a 64-byte key field,
    // read up to its terminator or its end (type 0 hexadecimal digits, else
    // characters), for key number 1 to 4. 1 when built; 0 for an empty
    // text, a key number outside 1 to 4 or a key that does not fit (the
    // record is then left as it was).
    static LONG BuildWepKey(NDIS_802_11_KEY *key, DWORD capacity, const CHAR *keyText, LONG keyType, LONG keyNumber,
                            LONG defaultKeyNumber);
    // Installs the pre-shared key (0 when it was refused or not accepted).
    LONG InstallPskKey(const dataDlgAuthSecu &security, const BYTE *ssid, DWORD ssidLength,
                       const KeyLogNames &log);
    // Adds or removes each of the four WEP keys.
    void InstallWepKeys(const dataDlgAuthSecu &security, const KeyLogNames &log);
    // The pre-shared and WEP keys of the sub-record, nothing else.
    void SetAuthSecuKey(const dataDlgAuthSecu *security, const BYTE *ssid, LONG ssidLength);

    // ---- country regions and channels (country_region.cpp; see
    // softap/country_region.h).
    LONG QueryCountryRegion(DWORD *word, LONG *aSettable, LONG *bgSettable);
    void GetCountryChannel(BYTE *list5, BYTE *list24, LONG *count24, LONG *count5, LONG region24, LONG region5);
    LONG GetSelfDefCtryRegnChns(LONG *selfDef24, BYTE *list24, LONG *count24, LONG *selfDef5, BYTE *list5,
                                LONG *count5);
    static LONG FilterSelfDefChns(BYTE *out, LONG capacity, LONG *outCount, const BYTE *src, LONG srcCount);
    LONG CheckIEEE80211H();
    LONG CheckAllowBW40InBGBand();

    // ---- access control, Block-Ack and other stored settings
    // (stored_settings.cpp; see softap/stored_settings.h). Readers: 1 when
    // the value was read, else 0 with the output unchanged. Writers: 1 when
    // every copy was stored.
    // The policy's characters, without terminator (at most 11).
    LONG ReadAccessPolicy(LPSTR out);
    LONG WriteAccessPolicy(LONG policy);
    // out holds kAccessListBytes bytes: the stored list, then zeros.
    LONG ReadAccessList(LPBYTE out);
    // length bytes of list, stored unchanged; 0 to kAccessListBytes.
    LONG WriteAccessList(const BYTE *list, LONG length);
    void WriteBACap(DWORD value);
    LONG ReadBACap(DWORD *value);
    // The driver's test switch as text, with terminator, when it fits
    // outSize bytes; else out is left as it was.
    void ReadTGnWiFiTest(LPSTR out, DWORD outSize);
    LONG GetNdisVersion(WORD *version);
    // Six bytes from the first 12 characters of the text once its hyphens
    // are removed; bytes without a whole pair of characters stay 0.
    static void ConvertMACStrToByte(LPCSTR macText, BYTE *mac);
    // "2.4G" or "5G" (exactly) to the widest wireless mode of that band the
    // adapter supports; anything else WMODE_BG.
    LONG GetWirelessModeByBand(LPCSTR band);

    // ---- switching the adapter's settings (switch_settings.cpp; see
    // softap/switch_settings.h). The repairs work on "ApDefault" and
    // "TransmitSetting" and log each failure: 1, -6 when a write they
    // needed failed, -5 when the registry refused to show a value they
    // depend on (then nothing is written), so that the switch does not go
    // on without it.
    LONG ResetRegChnValueByCtryRgn();
    LONG ResetRegAllowBW40ValueByChn();
    // 1 when the radio definition was moved back; -4 when
    // HKLM\Software\Quenta does not open, -5 when nothing was moved.
    LONG RestoreStationSetting();

    // ---- status and statistics (wlan_status.cpp; see softap/wlan_status.h).
    // Identifiers are chosen by the OS code at the call. Rates are Mbit/s,
    // throughput kbit/s.
    static LONG ConvertRssiToSignalQuality(LONG rssi);
    LONG GetLinkStatus(QN_802_11_LINK_STATUS *linkStatus);
    void GetSNR(DWORD *snr0, DWORD *snr1);
    double GetLastRxRateforLegacy(ULONG oid);
    double GetLastTxRateforLegacy(const QN_802_11_LINK_STATUS *linkStatus);
    double GetLastTxRatefor11n(ULONG oid, WORD *htWord);
    // The link's transmit rate; *asked tells whether the driver was asked
    // for it (its word in *htWord when it answered).
    double GetLastTxRate(const QN_802_11_LINK_STATUS *linkStatus, WORD *htWord, bool *asked = nullptr);
    double GetLastRxRate();
    double GetTxThroughput(LONG firstSample, const QN_802_11_LINK_STATUS *linkStatus);
    double GetRxThroughput(LONG firstSample, const QN_802_11_LINK_STATUS *linkStatus);
    void GetNoiseLevel(LONG rssi1, LONG rssi2, LONG rssi3, DWORD snr0, DWORD snr1, LONG *noiseQuality, LONG *noise,
                       WORD htWord, double rxRate);
    DWORD GetTxPower();
    void QueryHTStatus(WORD *htWord);
    // The same with the driver's 32-bit answer already known (null: ask).
    void QueryHTStatus(WORD *htWord, const DWORD *knownAnswer);
    // Mbit/s of an HT transmit setting word; 0 for a combination that has no rate.
    static double HtWordToMbps(WORD htWord);

    // One driver request of a generation's table, with its log lines.
    struct DriverRequest {
        LPCSTR operation;  // for the entry line
        ULONG oid;
        ULONG length;
        bool set;
        LPCSTR successLine;
        LPCSTR failureLine;
    };

protected:
    // Sends one request of a generation's table and logs its outcome under
    // the class's name; a null buffer with a non-zero length is refused
    // without reaching the driver.
    LONG SendDriverRequest(LPCSTR className, const DriverRequest &request, PVOID buffer);
    // Writes valueName as decimal text (at most three characters) into the
    // driver key, or into its subKey when given; the SetRegValue result.
    LONG WriteDriverKeyDecimal(LPCSTR className, LPCSTR operation, LPCSTR subKey, LPCSTR valueName, LONG number);
    // The 802.11a test shared by the base and the XP object; the caller
    // writes its own entry and exit lines around it.
    LONG TestAModeSupport();
    // The adapter's driver key under HKEY_LOCAL_MACHINE, with no trailing
    // backslash; out holds kDriverKeyPathSize bytes.
    void GetDriverKeyPath(LPSTR out) const;
    static constexpr DWORD kDriverKeyPathSize = 256;
    // A value of the driver key read into buffer, size + 1 zero-filled
    // bytes, so that a stored text always ends (stored_settings.cpp). The
    // QuGetRegValue result.
    LONG ReadDriverValue(LPCSTR valueName, BYTE *buffer, DWORD size) const;
    // The status query of 2000/XP, shared by the base and the XP object
    // between their own entry and exit lines. The GetNetConfig result of
    // the adapter's NetInfo. The caller holds m_StatisticsLock.
    LONG FillApWLANStatus(ApWLANStatus *status);
    // The steps both generations' status queries share (wlan_status.cpp).
    // Failure lines end with lineEnd ("\n" on 2000/XP, "" on Vista).
    // RSSI 1 after its query: the fallback, or the smoothed quality; an
    // unknown value (-200) is smoothed only when smoothUnknown.
    void StoreRssi1(ApWLANStatus *status, LONG answered, bool smoothUnknown, LPCSTR lineEnd);
    // RSSI 2 and 3 after their queries: valid flags, fallbacks, qualities.
    void StoreAntennaRssi(ApWLANStatus *status, LONG answered2, LONG answered3, LPCSTR lineEnd);
    // The link status with the transmit rate, both throughputs and the
    // smoothed link quality. *txRateAsked: whether the driver was asked for
    // the last transmit rate; its word goes to *htWord (which the caller
    // starts at 0) only when it answered.
    void PollLinkStatus(ApWLANStatus *status, WORD *htWord, bool *txRateAsked, bool logFailure);
    // The receive rate, then noise and noise quality.
    void PollRxRateAndNoise(ApWLANStatus *status, WORD htWord);
    // The HT transmit setting field, from the poll's transmit-rate answer
    // when it has one, so that the driver is asked once.
    void PollHtStatus(ApWLANStatus *status, WORD htWord, bool txRateAsked);
    // Two pollers on two threads each see the previous poll's counters and
    // qualities: a poll holds this while it reads and updates them.
    CCriticalSection m_StatisticsLock;
    // Chip families (model index): 0 to 3 without 802.11n, 4 to 8 with it.
    bool Is11nFamily() const;
    bool IsLegacyFamily() const;

    AdapterRecord m_Adapter;
    CRegistryClient *m_pRegistryClient;
    LONG m_nFirstSample = 1;
    DWORD m_dwPrevTxBytes = 0;
    DWORD m_dwPrevRxBytes = 0;
    DWORD m_dwPrevLinkQuality = 0;
    DWORD m_dwPrevSignalQuality = 0;
};

// Wireless modes of the configuration record that the reduction knows.
enum WirelessMode : LONG {
    WMODE_BG = 0,     // 2.4 GHz 802.11b/g
    WMODE_A = 2,      // 5 GHz 802.11a
    WMODE_AN = 8,     // 5 GHz 802.11a/n
    WMODE_BGN = 9,    // 2.4 GHz 802.11b/g/n
};
