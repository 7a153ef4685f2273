// The maker's identifier table: which identifiers the driver answers, in
// both numberings, and the state behind them. One line per request; a new
// request is one more define(...) here.
//
// Numbers as the library sends them: 2000/XP queries 0x0D71nnnn and sets
// 0x0DF1nnnn; Vista queries 0xFF0Cnnnn or 0xFF71nnnn and sets 0xFF8Cnnnn;
// published identifiers as published, their sets with the set mark.
#include <algorithm>
#include <cstring>
#include <string>

#include "replacement_driver.h"

namespace sim::driver {

namespace {

constexpr ULONG kEepromSpace = 3;

// The hardware-register window: the 12-byte record names a register space
// and an offset; a query fills in the value, a set writes it.
DWORD queryRegister(ReplacementDriver &d, Exchange &x) {
    if (x.length < 12) return kShortQueryBufferError;
    ULONG space, offset;
    std::memcpy(&space, x.buffer, 4);
    std::memcpy(&offset, x.buffer + 4, 4);
    ULONG value = d.hardwareRegister(space, offset);
    std::memcpy(x.buffer + 8, &value, 4);
    x.written = 12;
    return 0;
}

DWORD setRegister(ReplacementDriver &d, Exchange &x) {
    if (x.length < 12) return kShortSetBufferError;
    ULONG space, offset, value;
    std::memcpy(&space, x.buffer, 4);
    std::memcpy(&offset, x.buffer + 4, 4);
    std::memcpy(&value, x.buffer + 8, 4);
    d.setHardwareRegister(space, offset, value);
    return 0;
}

Bytes zeros(size_t n) { return Bytes(n, 0); }

Bytes configuration(DWORD beaconPeriod, DWORD dsConfigKHz) {
    Bytes b = zeros(32);
    auto put = [&](size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); };
    put(0, 32);
    put(4, beaconPeriod);
    put(12, dsConfigKHz);
    put(16, 16);  // FHConfig.Length
    return b;
}

Bytes ssid(const char *text) {
    Bytes b = zeros(36);
    DWORD n = static_cast<DWORD>(std::strlen(text));
    std::memcpy(b.data(), &n, 4);
    std::memcpy(b.data() + 4, text, n);
    return b;
}

// QN_802_11_AP_CONFIG with every option off and the station age-out time.
Bytes apOptions(WORD ageoutSeconds) {
    Bytes b = zeros(32);
    std::memcpy(b.data() + 24, &ageoutSeconds, 2);
    return b;
}

Bytes networkTypes() {
    // Count 3: DS, OFDM 2.4 GHz, OFDM 5 GHz (an a/b/g/n adapter).
    Bytes b = zeros(20);
    const DWORD v[] = {3, 1, 3, 2};
    std::memcpy(b.data(), v, sizeof v);
    return b;
}

// Keys. An NDIS_802_11_KEY of 32 key bytes is the pairwise master key
// ("pairwiseKey"); one of 5 or 13 bytes is WEP key KeyIndex + 1
// ("wepKey1" to "wepKey4"), and bit 31 of KeyIndex makes it the transmit key
// ("wepTransmitKey", zero-based). A remove empties the WEP key. Records that
// a miniport would refuse (Length short of the key, other key sizes, index
// above 3) fail with NDIS_STATUS_INVALID_DATA.
constexpr DWORD kInvalidKeyError = ERROR_INVALID_DATA;

std::string wepKeyItem(DWORD index) { return "wepKey" + std::to_string(index + 1); }

DWORD addKey(ReplacementDriver &d, Exchange &x) {
    if (x.length < 32) return kShortSetBufferError;
    DWORD length, index, keyLength;
    std::memcpy(&length, x.buffer, 4);
    std::memcpy(&index, x.buffer + 4, 4);
    std::memcpy(&keyLength, x.buffer + 8, 4);
    if (length > x.length || keyLength > length - 32) return kInvalidKeyError;
    Bytes material(x.buffer + 32, x.buffer + 32 + keyLength);
    DWORD slot = index & 0xFF;
    if (keyLength == 32) {
        d.setBytes("pairwiseKey", material);
    } else if ((keyLength == 5 || keyLength == 13) && slot < 4) {
        d.setBytes(wepKeyItem(slot), material);
        if (index & 0x80000000) d.setDword("wepTransmitKey", slot);
    } else {
        return kInvalidKeyError;
    }
    return 0;
}

DWORD removeKey(ReplacementDriver &d, Exchange &x) {
    if (x.length < 16) return kShortSetBufferError;
    DWORD index;
    std::memcpy(&index, x.buffer + 4, 4);
    if ((index & 0xFF) > 3) return kInvalidKeyError;
    d.setBytes(wepKeyItem(index & 0xFF), {});
    return 0;
}

Bytes selfDefinedChannels(WORD bitmap24, DWORD bitmap5) {
    Bytes b = zeros(6);
    std::memcpy(b.data(), &bitmap24, 2);
    std::memcpy(b.data() + 2, &bitmap5, 4);
    return b;
}

// QN_802_11_LINK_STATUS: transmit rate (500 kbit/s units), link quality,
// transmitted and received bytes, and the 802.11n chips' last word.
Bytes linkStatus(DWORD txRate, DWORD quality, DWORD txBytes, DWORD rxBytes) {
    Bytes b = zeros(20);
    const DWORD v[] = {txRate, quality, txBytes, rxBytes};
    std::memcpy(b.data(), v, sizeof v);
    return b;
}

// NDIS_802_11_STATISTICS (200 bytes): the length, padding, then 24 64-bit
// counters; counter i holds 100 + i so that each is told apart.
Bytes statistics() {
    Bytes b = zeros(200);
    DWORD length = 200;
    std::memcpy(b.data(), &length, 4);
    for (ULONGLONG i = 0; i < 24; ++i) {
        ULONGLONG value = 100 + i;
        std::memcpy(b.data() + 8 + 8 * i, &value, 8);
    }
    return b;
}

}  // namespace

void ReplacementDriver::installMakerIdentifiers() {
    // Published identifiers.
    define("currentAddress", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x01}).queries({0x01010102});  // OID_802_3_CURRENT_ADDRESS
    define("ssid", ssid("QuentaAP")).queries({0x0D010102}).sets({0x0D810102}).minLength(4);  // OID_802_11_SSID
    define("rssi", le32(static_cast<DWORD>(-45))).queries({0x0D010206, 0xFF0C000F});  // OID_802_11_RSSI
    define("networkTypesSupported", networkTypes()).queries({0x0D010203}).minLength(8);
    define("driverVersion", {0x01, 0x05}).queries({0x00010110});  // OID_GEN_DRIVER_VERSION: NDIS 5.1
    // OID_802_11_CONFIGURATION on 2000/XP, the proxy pair on Vista; channel 6.
    define("configuration", configuration(100, 2437000)).pair(0x0D010211, 0xFF0C003B);

    // The settings a configuration is applied with. The Vista threshold
    // sets also arrive as the marked standard numbers (0xFF81031F,
    // 0xFF810322) and the preamble set as 0xFFF10101; the driver takes them.
    define("phyMode", le32(0)).pair(0x0D71010C, 0xFF0C0002);
    define("htPhyMode", zeros(12)).pair(0x0D71013B, 0xFF0C0028);
    define("txPowerLevel", le32(100)).pair(0x0D710118, 0xFF0C0007);
    define("desiredRates", {108, 96, 72, 48, 22, 11, 4, 2}).pair(0x0D010210, 0xFF0C0045);  // OID_802_11_DESIRED_RATES
    define("preamble", le32(0)).queries({0x0D710101}).sets({0x0DF10101, 0xFFF10101});
    define("rtsThreshold", le32(2347)).queries({0x0D01020A, 0xFF0C003C}).sets({0x0D81020A, 0xFF81031F, 0xFF8C003C});
    define("fragThreshold", le32(2346)).queries({0x0D010209, 0xFF0C003D}).sets({0x0D810209, 0xFF810322, 0xFF8C003D});
    define("apConfig", apOptions(300)).pair(0x0D71010F, 0xFF0C0040);
    define("encryptionStatus", le32(1)).pair(0x0D01011B, 0xFF0C0036);  // OID_802_11_ENCRYPTION_STATUS
    define("radiusData", zeros(72)).pair(0x0D710113, 0xFF0C003A);
    define("wpaRekey", zeros(8)).pair(0x0D710114, 0xFF0C0041);

    // Probe, versions, hardware registers.
    define("eepromVersion", le32(0x0103)).queries({0x0D710119, 0xFF0C0004});
    define("firmwareVersion", le32(0x00020105)).queries({0x0D710129, 0xFF0C0005});
    define("hardwareRegister", zeros(12)).pair(0x0D710105, 0xFF0C0008).onQuery(queryRegister).onSet(setRegister);
    setHardwareRegister(kEepromSpace, 0x36, 0x1A2B);  // the 2.4 GHz side-band word

    // Access point operation.
    define("opMode", le32(0)).pair(0x0D710126, 0xFF0C001A);  // 0 station, 1 access point
    define("resetCounters", le32(0)).sets({0x0DF10103, 0xFF8C000C}).afterSet([](ReplacementDriver &d, Exchange &) {
        if (d.has("statistics")) d.setBytes("statistics", Bytes(d.bytes("statistics").size(), 0));
        if (d.has("wepIcvErrors")) d.setBytes("wepIcvErrors", Bytes(8, 0));
        return DWORD(0);
    });
    define("macTable", zeros(324)).queries({0x0D71010B, 0xFF0C0029}).minLength(260);
    define("accessControlList", zeros(264)).sets({0x0DF10110, 0xFF8C0046});
    define("stationConfig", zeros(32)).queries({0x0D710111, 0xFF710111});
    define("eventTable", zeros(168)).queries({0x0D71010A, 0xFF0C0043});
    define("aironetIpInfo", zeros(1)).queries({0x0D71011F, 0xFF71011F});
    define("rxAgcVgcTuning", le32(0)).pair(0x0D710109, 0xFF0C003E);
    define("genMicError", {}).sets({0x0DF10115, 0xFF8C0047});
    define("immediateBa", zeros(14)).sets({0x0DF10138, 0xFF8C0025});
    define("baTable", zeros(3076)).queries({0x0D710138, 0xFF0C0025});
    define("baCapability", zeros(8)).pair(0x0D710137, 0xFF0C0026);
    define("eepromBandwidth", le32(3)).queries({0x0D710165, 0xFF710165});

    // Security: the authentication mode (OID_802_11_AUTHENTICATION_MODE on
    // 2000/XP) and the keys (OID_802_11_ADD_KEY / OID_802_11_REMOVE_KEY).
    define("authenticationMode", le32(0)).pair(0x0D010118, 0xFF0C0035);
    define("addKey", {}).sets({0x0D81011D, 0xFF8C0038}).onSet(addKey);
    define("removeKey", {}).sets({0x0D81011E, 0xFF8C0039}).onSet(removeKey);
    define("pairwiseKey", {});
    for (DWORD i = 0; i < 4; ++i) define(wepKeyItem(i), {});
    define("wepTransmitKey", le32(0));

    // Country regions: the word (bits 0-6 the 2.4 GHz code, bit 7 fixed by
    // the adapter, bits 8-14 and 15 the same for 5 GHz) and the channel
    // bitmaps of the self-defined region 30 (channels 1 to 13; 36 to 48).
    define("countryRegion", le32(0x00000000)).pair(0x0D710107, 0xFF0C0003);
    define("selfDefinedChannels", selfDefinedChannels(0x1FFF, 0x0000000F)).queries({0x0D7101BC, 0xFF7101BC});

    // Status and statistics: a connected access point with traffic. The
    // link status record is 16 bytes for chips without 802.11n, 20 with it;
    // the rate words are HT transmit setting words (OFDM 54 Mbit/s).
    define("mediaConnectStatus", le32(0)).queries({0x00010114});  // OID_GEN_MEDIA_CONNECT_STATUS: connected
    define("extraInfo", le32(0)).queries({0x0D71011D, 0xFF0C000D});
    define("bssid", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x01}).queries({0x0D010101});  // OID_802_11_BSSID
    define("rssi2", le32(static_cast<DWORD>(-50))).queries({0x0D710125, 0xFF0C0010});
    define("rssi3", le32(static_cast<DWORD>(-55))).queries({0x0D710134, 0xFF0C0022});
    define("snr0", le32(30)).queries({0x0D710135, 0xFF0C0023});
    define("snr1", le32(28)).queries({0x0D710136, 0xFF0C0024});
    define("noiseLevel", le32(50)).queries({0x0D71011A, 0xFF0C000A});
    define("linkStatus", linkStatus(108, 80, 1000000, 2000000)).queries({0x0D710102, 0xFF0C0009}).minLength(16);
    define("lastTxRate", le32(0x4007)).queries({0x0D71011C, 0xFF0C0021});
    define("lastRxRate", le32(0x4007)).queries({0x0D71011B, 0xFF0C000E});
    define("statistics", statistics()).queries({0x0D020212}).minLength(176);  // OID_802_11_STATISTICS
    // The Vista driver's statistics record (184 bytes): the 802.11 counters
    // at the offsets of NDIS_802_11_STATISTICS up to the CCMP and
    // four-way-handshake counts (176 bytes), then the WEP ICV error count
    // in place of the WEP-excluded count. Both come from the same counters.
    define("wepIcvErrors", {7, 0, 0, 0, 0, 0, 0, 0});
    define("statisticsVista", zeros(184)).queries({0xFF0C000B}).onQuery([](ReplacementDriver &d, Exchange &x) {
        if (x.length < 184) return kShortQueryBufferError;
        Bytes counters = d.bytes("statistics");
        Bytes wepIcv = d.bytes("wepIcvErrors");
        std::memset(x.buffer, 0, 184);
        std::memcpy(x.buffer, counters.data(), std::min<size_t>(counters.size(), 176));
        std::memcpy(x.buffer + 176, wepIcv.data(), std::min<size_t>(wepIcv.size(), 8));
        x.written = 184;
        return DWORD(0);
    });
    define("rcvOk", le32(5000)).queries({0x00020102});                        // OID_GEN_RCV_OK
    define("rcvNoBuffer", le32(3)).queries({0x00020105});                     // OID_GEN_RCV_NO_BUFFER
}

}  // namespace sim::driver
