// The registry form of the AP configuration record: the value names of the
// adapter's driver key (live settings, read by the driver when it starts)
// and of its "ApDefault" subkey (the access point's stored copy, same
// names), and the text forms the values take.
//
// Every value is REG_SZ text unless noted. Numbers are signed decimal text
// ("%d"), read from their leading digits (blanks and a sign first; no digits
// reads as 0). Two exceptions:
//   "TransmitSetting"  REG_DWORD, 4 bytes;
//   "RadiusIP"         the 32-bit address value as unsigned decimal ("%u"),
//                      which the signed reading takes back modulo 2^32, so
//                      an address round-trips and the defaults file's
//                      decimal form reads the same way.
// Texts are stored without their terminator. The password values ("WPAPSK",
// "WEPKey1" to "WEPKey4") are scrambled by the registry client when
// EncryptedPassword is on, and read back in either form. "RadiusKey" is no
// password value: the driver reads it from its key, so it is always stored
// plain and read back exactly as stored. A type-1 WEP key
// (characters) is stored as two upper-case hexadecimal digits per
// character, a type-0 key as its own digits.
#pragma once
#include <windows.h>

#include <string>

#include "platform/ndis_oids.h"

namespace config_registry {

inline constexpr char kApDefaultSubKey[] = "ApDefault";

inline constexpr char kSsid[] = "SSID";
inline constexpr char kWirelessMode[] = "WirelessMode";
inline constexpr char kChannel[] = "Channel";
inline constexpr char kAllowBW40Capability[] = "AllowBW40Capability";
inline constexpr char kTransmitSetting[] = "TransmitSetting";
inline constexpr char kTransRate[] = "TransRate";
inline constexpr char kTxPower[] = "TXPower";
inline constexpr char kBgProtection[] = "BGProtection";
inline constexpr char kCountryRegion[] = "CountryRegion";
inline constexpr char kCountryRegionABand[] = "CountryRegionABand";
inline constexpr char kPreambleType[] = "PreambleType";
inline constexpr char kBeaconPeriod[] = "BeaconPeriod";
inline constexpr char kRtsThresh[] = "RtsThresh";
inline constexpr char kFragThresh[] = "FragThresh";
inline constexpr char kTxBurst[] = "TXBurst";
inline constexpr char kTurboRate[] = "TurboRate";
inline constexpr char kNoForwarding[] = "NoForwarding";
inline constexpr char kHideSsid[] = "HideSSID";
inline constexpr char kShortSlot[] = "ShortSlot";
inline constexpr char kAutoChannelSelect[] = "AutoChannelSelect";
inline constexpr char kRadiusIp[] = "RadiusIP";
inline constexpr char kRadiusPort[] = "RadiusPort";
inline constexpr char kRadiusKey[] = "RadiusKey";
inline constexpr char kRekeyInterval[] = "RekeyInterval";
inline constexpr char kRekeyMethod[] = "RekeyMethod";
inline constexpr char kWpaPsk[] = "WPAPSK";
inline constexpr char kWepKeyUse[] = "WEPKeyUse";
inline constexpr char kIdleTime[] = "IdleTime";
inline constexpr LPCSTR kWepKeyTypes[4] = {"WEPKey1Type", "WEPKey2Type", "WEPKey3Type", "WEPKey4Type"};
inline constexpr LPCSTR kWepKeys[4] = {"WEPKey1", "WEPKey2", "WEPKey3", "WEPKey4"};

// The authentication and cipher values change names with the numbering
// they hold (Native Wi-Fi codes above OS code 30).
constexpr LPCSTR AuthModeValueName(LONG os) { return os > kLastOsCodeOf2000XpOids ? "AuthMode" : "AuthenType"; }
constexpr LPCSTR EncryptionValueName(LONG os) { return os > kLastOsCodeOf2000XpOids ? "CipherMode" : "Encryption"; }

// The station idle time the driver accepts, and what replaces any other.
constexpr DWORD kMinIdleTime = 60;
constexpr DWORD kMaxIdleTime = 3600;
constexpr LONG kDefaultIdleTime = 300;
// Compared unsigned, so a negative time is out of range too.
constexpr LONG CheckedIdleTime(LONG seconds) {
    return static_cast<DWORD>(seconds) < kMinIdleTime || static_cast<DWORD>(seconds) > kMaxIdleTime
               ? kDefaultIdleTime
               : seconds;
}

// A stored number: blanks, an optional sign, the leading digits; text
// without digits is 0; the result is taken modulo 2^32 (as Windows' ini
// number reading does), so "4294967295" and "-1" are the same value.
LONG DecimalValue(LPCSTR text);

}  // namespace config_registry
