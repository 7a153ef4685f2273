// The maker's identifier table: which identifiers the driver answers, in
// both numberings, and the state behind them. One line per request; a new
// request is one more define(...) here.
//
// Numbers as the library sends them: 2000/XP queries 0x0D71nnnn and sets
// 0x0DF1nnnn; Vista queries 0xFF0Cnnnn or 0xFF71nnnn and sets 0xFF8Cnnnn;
// published identifiers as published, their sets with the set mark.
#include <cstring>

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

Bytes networkTypes() {
    // Count 3: DS, OFDM 2.4 GHz, OFDM 5 GHz (an a/b/g/n adapter).
    Bytes b = zeros(20);
    const DWORD v[] = {3, 1, 3, 2};
    std::memcpy(b.data(), v, sizeof v);
    return b;
}

}  // namespace

void ReplacementDriver::installMakerIdentifiers() {
    // Published identifiers.
    define("currentAddress", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x01}).queries({0x01010102});  // OID_802_3_CURRENT_ADDRESS
    define("ssid", ssid("QuentaAP")).queries({0x0D010102}).sets({0x0D810102}).minLength(4);  // OID_802_11_SSID
    define("rssi", le32(static_cast<DWORD>(-45))).queries({0x0D010206, 0xFF0C000F});  // OID_802_11_RSSI
    define("networkTypesSupported", networkTypes()).queries({0x0D010203}).minLength(8);
    // OID_802_11_CONFIGURATION on 2000/XP, the proxy pair on Vista; channel 6.
    define("configuration", configuration(100, 2437000)).pair(0x0D010211, 0xFF0C003B);

    // Probe, versions, hardware registers.
    define("eepromVersion", le32(0x0103)).queries({0x0D710119, 0xFF0C0004});
    define("firmwareVersion", le32(0x00020105)).queries({0x0D710129, 0xFF0C0005});
    define("hardwareRegister", zeros(12)).pair(0x0D710105, 0xFF0C0008).onQuery(queryRegister).onSet(setRegister);
    setHardwareRegister(kEepromSpace, 0x36, 0x1A2B);  // the 2.4 GHz side-band word

    // Access point operation.
    define("opMode", le32(0)).pair(0x0D710126, 0xFF0C001A);  // 0 station, 1 access point
    define("resetCounters", le32(0)).sets({0x0DF10103, 0xFF8C000C}).afterSet([](ReplacementDriver &d, Exchange &) {
        if (d.has("statistics")) d.setBytes("statistics", Bytes(d.bytes("statistics").size(), 0));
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
}

}  // namespace sim::driver
