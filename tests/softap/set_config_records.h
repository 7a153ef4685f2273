// Configuration records for applying tests and the benchmark: an open
// access point that differs from the replacement driver's default state in
// every compared setting, and its WEP, WPA2-PSK and RADIUS variants.
#pragma once
#include <windows.h>

#include <cstring>

#include "softap/ap_config.h"

namespace kvtest::setconfig {

inline void setSsid(pApConfigData &c, const char *text) {
    std::memset(&c.SSID, 0, sizeof(c.SSID));
    c.SSID.SsidLength = static_cast<ULONG>(std::strlen(text));
    std::memcpy(c.SSID.Ssid, text, c.SSID.SsidLength);
}

// An open access point that differs from the default driver state in every
// compared setting: channel 1, preamble 1, thresholds 2000 and 2200,
// bursting and short slot on.
inline pApConfigData openConfig() {
    pApConfigData c{};
    setSsid(c, "KorvaneTest");
    c.wirelessMode = 9;
    c.lFreq = 2412000;
    c.HT_PhyMode = 0;
    c.nTXRate = 0;
    c.nTXPower = 1;
    c.nBGProtection = 1;
    c.nCountryRegion_11BG = 1;
    c.nCountryRegion_11A = 7;
    c.nTXPreamble = 1;
    c.nBeaconPeriod = 100;
    c.nRtsThreshold = 2000;
    c.nFragThreshold = 2200;
    c.bTXBurst = 1;
    c.bShortSlot = 1;
    c.nIdleTime = 600;
    c.dataDlgAuthSecu.enumAuthenMode = 0;
    c.dataDlgAuthSecu.enumEncryStatus = 1;
    return c;
}

// Shared key with four WEP keys: 10 hex digits (5 bytes, the transmit key),
// 13 characters, an empty key and 9 digits (4 bytes: removed).
inline pApConfigData wepConfig() {
    pApConfigData c = openConfig();
    auto &s = c.dataDlgAuthSecu;
    s.enumAuthenMode = 1;
    s.enumEncryStatus = 0;
    s.nKeyIndex = 0;
    s.nKey1Type = 0;
    std::strcpy(s.chWEPKey1, "0102030405");
    s.nKey2Type = 1;
    std::strcpy(s.chWEPKey2, "abcdefghijklm");
    s.nKey4Type = 0;
    std::strcpy(s.chWEPKey4, "123456789");
    return c;
}

// WPA2-PSK with the IEEE 802.11i passphrase vector.
inline pApConfigData wpa2PskConfig() {
    pApConfigData c = openConfig();
    setSsid(c, "IEEE");
    auto &s = c.dataDlgAuthSecu;
    s.enumAuthenMode = 7;
    s.enumEncryStatus = 6;
    std::strcpy(s.chPSKKey, "password");
    s.nPSKKeyLen = 8;
    s.nRekeyMethod = 1;
    s.nRekeyInterval = 3600;
    return c;
}
// PSK("password", "IEEE"), IEEE 802.11i-2004 H.4.
inline const BYTE kIeeePsk[32] = {0xf4, 0x2c, 0x6f, 0xc5, 0x2d, 0xf0, 0xeb, 0xef, 0x9e, 0xbb, 0x4b,
                                  0x90, 0xb3, 0x8a, 0x5f, 0x90, 0x2e, 0x83, 0xfe, 0x1b, 0x13, 0x5a,
                                  0x70, 0xe2, 0x3a, 0xed, 0x76, 0x2e, 0x97, 0x10, 0xa1, 0x2e};

// WPA with a RADIUS server at 10.0.0.1:1812.
inline pApConfigData wpaRadiusConfig(LONG authMode = 3) {
    pApConfigData c = openConfig();
    auto &s = c.dataDlgAuthSecu;
    s.enumAuthenMode = authMode;
    s.enumEncryStatus = 4;
    s.dwRadiusIP = 0x0100000A;
    s.nRadiusPort = 1812;
    std::strcpy(s.chRadiusKey, "radiussecret");
    s.nRekeyMethod = 1;
    s.nRekeyInterval = 600;
    return c;
}

// Texts that must never reach the log.
inline const char *const kSecrets[] = {"password", "radiussecret", "0102030405", "abcdefghijklm"};

}  // namespace kvtest::setconfig
