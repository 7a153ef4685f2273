// The authentication and cipher maps, the reports of the current mode, and
// the installation of the pre-shared and WEP keys.
//
// Key records hold secrets: each lives in its own allocation for one
// request and is wiped before it is freed; the logs name keys, never show
// them.
#include "softap/security_keys.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "api/gvar.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/pbkdf2_sha1.h"
#include "platform/psk_cache.h"
#include "platform/registry_utils.h"

namespace {

bool IsVista() { return gVar.nOSCode > kLastOsCodeOf2000XpOids; }

// One row per record code: its 2000/XP and Vista driver codes.
struct CodeRow {
    LONG record;
    DWORD xp;
    DWORD vista;
};
constexpr CodeRow kAuthModes[] = {
    {AP_AUTH_OPEN, 0, 1},
    {AP_AUTH_SHARED, 1, 2},
    {AP_AUTH_AUTO, 2, kVistaAuthAutoSwitch},
    {AP_AUTH_WPA, 3, 3},
    {AP_AUTH_WPA_PSK, 4, 4},
    {AP_AUTH_WPA_NONE, 5, 5},
    {AP_AUTH_WPA2, 6, 6},
    {AP_AUTH_WPA2_PSK, 7, 7},
    {AP_AUTH_WPA_WPA2, 8, kVistaAuthWpaWpa2},
    {AP_AUTH_WPA_WPA2_PSK, 9, kVistaAuthWpaWpa2Psk},
};
constexpr CodeRow kEncryptions[] = {
    {AP_ENCRYPTION_WEP, 0, kVistaCipherWep},
    {AP_ENCRYPTION_NONE, 1, 0},
    {AP_ENCRYPTION_TKIP, 4, 2},
    {AP_ENCRYPTION_AES, 6, 4},
    {AP_ENCRYPTION_TKIP_AES, 8, 0x80000000},
};
static_assert(kVistaCipherTkipAes == 0x80000000);

template <size_t N> DWORD ToDriver(const CodeRow (&rows)[N], LONG record, DWORD xpOther, DWORD vistaOther) {
    bool vista = IsVista();
    for (const CodeRow &row : rows)
        if (row.record == record) return vista ? row.vista : row.xp;
    return vista ? vistaOther : xpOther;
}

template <size_t N> LONG FromDriver(const CodeRow (&rows)[N], DWORD code, LONG other) {
    bool vista = IsVista();
    for (const CodeRow &row : rows)
        if ((vista ? row.vista : row.xp) == code) return row.record;
    return other;
}

const char kApDefaultSubKey[] = "\\ApDefault";

// A key record in its own zero-filled allocation, wiped when it goes.
class KeyBuffer {
public:
    explicit KeyBuffer(DWORD size)
        : size_(size), bytes_(new (std::nothrow) BYTE[size]()) {}
    ~KeyBuffer() {
        if (!bytes_) return;
        SecureZeroMemory(bytes_, size_);
        delete[] bytes_;
    }
    KeyBuffer(const KeyBuffer &) = delete;
    KeyBuffer &operator=(const KeyBuffer &) = delete;
    bool ok() const { return bytes_ != nullptr; }
    void clear() { SecureZeroMemory(bytes_, size_); }
    NDIS_802_11_KEY *key() { return reinterpret_cast<NDIS_802_11_KEY *>(bytes_); }
    DWORD size() const { return size_; }

private:
    DWORD size_;
    BYTE *bytes_;
};

// A copy of a fixed text field with a terminator, wiped when it goes: the
// field may fill its whole size, and nothing after its terminator is read.
template <DWORD N> class FieldText {
public:
    FieldText(const CHAR *field, DWORD count) {
        if (count > N) count = N;
        for (DWORD i = 0; field && i < count && field[i] != 0; ++i) text_[i] = field[i];
    }
    ~FieldText() { SecureZeroMemory(text_, sizeof(text_)); }
    FieldText(const FieldText &) = delete;
    FieldText &operator=(const FieldText &) = delete;
    LPCSTR c_str() const { return text_; }

private:
    CHAR text_[N + 1] = {};
};

// The characters of a passphrase field up to its terminator, at most the
// field's 64.
DWORD PassphraseFieldLength(const CHAR (&field)[64]) {
    DWORD length = 0;
    while (length < sizeof(field) && field[length] != '\0') ++length;
    return length;
}

}  // namespace

bool PassphraseLengthAgrees(const dataDlgAuthSecu &security, LPCSTR operation) {
    DWORD text = PassphraseFieldLength(security.chPSKKey);
    if (security.nPSKKeyLen >= 0 && static_cast<DWORD>(security.nPSKKeyLen) == text) return true;
    DebugPrintLevel(DEBUG_LEVEL_WARNING,
                    "[Korvane] %s, nPSKKeyLen %d does not match chPSKKey: the text up to its end is used\n", operation,
                    static_cast<int>(security.nPSKKeyLen));
    return false;
}

namespace {

// The 32-byte pairwise master key of the sub-record, or false (with an
// error line naming the setting) when it cannot be made. nPSKKeyLen 64
// says the field holds 64 hexadecimal digits; otherwise the passphrase is
// the text of the field up to its terminator, whatever nPSKKeyLen says.
bool MakePsk(const dataDlgAuthSecu &security, const BYTE *ssid, DWORD ssidLength, LPCSTR operation,
             BYTE out[kPskKeySize]) {
    if (security.nPSKKeyLen == static_cast<LONG>(sizeof(security.chPSKKey))) {
        if (!AllHexDigits(security.chPSKKey, sizeof(security.chPSKKey))) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR,
                            "[Korvane] %s, WPAPSK key not installed: chPSKKey of 64 characters is not hexadecimal\n",
                            operation);
            return false;
        }
        HexToBytes(security.chPSKKey, out, kPskKeySize);
        return true;
    }
    PassphraseLengthAgrees(security, operation);
    DWORD length = PassphraseFieldLength(security.chPSKKey);
    if (length == 0 || length > kMaxPassphraseLength) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] %s, WPAPSK key not installed: chPSKKey is %s (1 to %u characters)\n", operation,
                        length == 0 ? "empty" : "too long", static_cast<unsigned>(kMaxPassphraseLength));
        return false;
    }
    if (ssidLength > kMaxSsidLength || (ssidLength > 0 && !ssid)) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s, WPAPSK key not installed: SSID length %u is not usable\n",
                        operation, ssidLength);
        return false;
    }
    FieldText<sizeof(security.chPSKKey)> passphrase(security.chPSKKey, length);
    static const BYTE kNoSsid[1] = {};
    BYTE blocks[kPskOutputSize] = {};
    bool made = CachedPassphraseToPsk(passphrase.c_str(), ssid ? ssid : kNoSsid, ssidLength, blocks) == 1;
    if (made) std::memcpy(out, blocks, kPskKeySize);
    SecureZeroMemory(blocks, sizeof(blocks));
    if (!made)
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s, WPAPSK key not installed: chPSKKey cannot be mapped\n",
                        operation);
    return made;
}

DWORD AddKeyOid() { return SelectOid(gVar.nOSCode, OID_802_11_ADD_KEY, QN_OID_ADD_KEY); }
DWORD RemoveKeyOid() { return SelectOid(gVar.nOSCode, OID_802_11_REMOVE_KEY, QN_OID_REMOVE_KEY); }

}  // namespace

DWORD SoftAP::AuthModeToDriver(LONG recordCode) { return ToDriver(kAuthModes, recordCode, 0, 1); }
LONG SoftAP::AuthModeFromDriver(DWORD driverCode) { return FromDriver(kAuthModes, driverCode, AP_AUTH_OPEN); }
DWORD SoftAP::EncryptionToDriver(LONG recordCode) { return ToDriver(kEncryptions, recordCode, 1, 0); }
LONG SoftAP::EncryptionFromDriver(DWORD driverCode) {
    return FromDriver(kEncryptions, driverCode, AP_ENCRYPTION_NONE);
}

LONG SoftAP::QueryAuthMode(LONG *mode) {
    DWORD value = 0;
    ULONG returned = 0;
    LONG result = OIDQueryInfo(
        SelectOid(gVar.nOSCode, OID_802_11_AUTHENTICATION_MODE, QN_OID_QUERY_AUTHENTICATION_MODE), &value,
        sizeof(value), &returned);
    if (!result) value = 0;  // a failed request may leave a partial answer; 0 reads as open
    if (mode) *mode = AuthModeFromDriver(value);
    return result;
}

LONG SoftAP::ReadAuthMode(LONG *mode) {
    char keyPath[kDriverKeyPathSize + sizeof(kApDefaultSubKey)] = {};
    GetDriverKeyPath(keyPath);
    lstrcatA(keyPath, kApDefaultSubKey);
    char text[256] = {};
    LONG result = QuGetRegText(HKEY_LOCAL_MACHINE, keyPath, IsVista() ? "AuthMode" : "AuthenType", text, sizeof(text));
    if (result != REGUTIL_OK) {
        DebugPrint("[Korvane] SoftAP::ReadAuthMode() Get REGSTR_AUTHEN_TYPE failed\n");
        return result;
    }
    // Vista's codes from the IHV range are stored above 0x7FFFFFFF.
    if (mode) *mode = AuthModeFromDriver(static_cast<DWORD>(std::strtoll(text, nullptr, 10)));
    return result;
}

LONG SoftAP::BuildWepKey(NDIS_802_11_KEY *key, DWORD capacity, const CHAR *keyText, LONG keyType, LONG keyNumber,
                         LONG defaultKeyNumber) {
    if (!key || !keyText || keyText[0] == 0) return 0;
    if (keyNumber < 1 || keyNumber > kWepKeyCount) {
        DebugPrint("[Korvane] SoftAP::BuildWepKey(): key number %d is not 1 to 4\n", keyNumber);
        return 0;
    }
    FieldText<kWepKeyFieldSize> text(keyText, kWepKeyFieldSize);
    DWORD textLength = static_cast<DWORD>(lstrlenA(text.c_str()));
    DWORD keyLength = keyType == 0 ? textLength / 2 : textLength;
    if (capacity < kKeyRecordOverhead || keyLength > capacity - kKeyRecordOverhead) {
        DebugPrint("[Korvane] SoftAP::BuildWepKey(): WEP key %d does not fit its record\n", keyNumber);
        return 0;
    }
    BYTE *material = reinterpret_cast<BYTE *>(key) + kKeyRecordHeaderSize;
    if (keyType == 0) HexStrToBytes(text.c_str(), material, keyLength);
    else std::memcpy(material, text.c_str(), keyLength);
    std::memset(key->BSSID, 0xFF, sizeof(key->BSSID));
    key->KeyLength = keyLength;
    key->Length = keyLength + kKeyRecordOverhead;
    key->KeyIndex = static_cast<ULONG>(keyNumber - 1);
    if (keyNumber == defaultKeyNumber) key->KeyIndex |= kTransmitKeyBit;
    return 1;
}

LONG SoftAP::InstallPskKey(const dataDlgAuthSecu &security, const BYTE *ssid, DWORD ssidLength,
                           const KeyLogNames &log) {
    KeyBuffer buffer(kPskKeyRecordLength);
    if (!buffer.ok()) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s, WPAPSK key not installed: out of memory\n", log.operation);
        return 0;
    }
    NDIS_802_11_KEY *key = buffer.key();
    key->Length = kPskKeyRecordLength;
    key->KeyIndex = kTransmitKeyBit;
    key->KeyLength = kPskKeySize;
    BYTE *material = reinterpret_cast<BYTE *>(key) + kKeyRecordHeaderSize;
    if (!MakePsk(security, ssid, ssidLength, log.operation, material)) return 0;
    DWORD oid = AddKeyOid();
    LONG status = OIDSetInfo(oid, key, kPskKeyRecordLength);
    DebugPrint("[Korvane] %s, Set Add WPAPSK Key Oid ADD_KEY = 0x%08x (Status=%d), pKey->KeyLength(byte)=%d, "
               "pKey->KeyIndex(zero base)=0x%X\n",
               log.operation, MarkSetOid(gVar.nOSCode, oid), status, key->KeyLength, key->KeyIndex);
    return status;
}

void SoftAP::InstallWepKeys(const dataDlgAuthSecu &security, const KeyLogNames &log) {
    KeyBuffer buffer(kWepWorkBufferSize);
    if (!buffer.ok()) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s, WEP keys not installed: out of memory\n", log.operation);
        return;
    }
    const CHAR *texts[kWepKeyCount] = {security.chWEPKey1, security.chWEPKey2, security.chWEPKey3,
                                       security.chWEPKey4};
    const LONG types[kWepKeyCount] = {security.nKey1Type, security.nKey2Type, security.nKey3Type,
                                      security.nKey4Type};
    // Only a key number of 1 to 4 marks a key for transmission.
    LONG defaultNumber = security.nKeyIndex >= 0 && security.nKeyIndex < kWepKeyCount ? security.nKeyIndex + 1 : 0;
    DWORD addOid = AddKeyOid();
    DWORD removeOid = RemoveKeyOid();
    for (LONG n = 1; n <= kWepKeyCount; ++n) {
        buffer.clear();
        NDIS_802_11_KEY *key = buffer.key();
        BuildWepKey(key, buffer.size(), texts[n - 1], types[n - 1], n, defaultNumber);
        if (IsInstallableWepKeyLength(key->KeyLength)) {
            LONG status = OIDSetInfo(addOid, key, key->Length);
            DebugPrint("[Korvane] %s, Set Add WEP Key%d Oid ADD_KEY = 0x%08x (Status=%d), pKey->KeyLength(byte)=%d, "
                       "pKey->KeyIndex(zero base)=0x%X\n",
                       log.operation, n, MarkSetOid(gVar.nOSCode, addOid), status, key->KeyLength, key->KeyIndex);
            continue;
        }
        NDIS_802_11_REMOVE_KEY remove = {};
        remove.Length = kRemoveKeyRecordLength;
        remove.KeyIndex = static_cast<ULONG>(n - 1);
        std::memset(remove.BSSID, 0xFF, sizeof(remove.BSSID));
        LONG status = OIDSetInfo(removeOid, &remove, kRemoveKeyRecordLength);
        DebugPrint("[Korvane] %s: %sKey%d Oid = 0x%08x (Status=%d)\n", log.operation, log.removeTag, n,
                   MarkSetOid(gVar.nOSCode, removeOid), status);
    }
}

void SoftAP::SetAuthSecuKey(const dataDlgAuthSecu *security, const BYTE *ssid, LONG ssidLength) {
    DebugPrint("[Korvane] --> SoftAP::SetAuthSecuKey()\n");
    if (!security) {
        DebugPrint("[Korvane] SoftAP::SetAuthSecuKey(): no security settings given\n");
    } else {
        LONG auth = security->enumAuthenMode;
        if (auth == AP_AUTH_WPA_PSK || auth == AP_AUTH_WPA2_PSK || auth == AP_AUTH_WPA_WPA2_PSK) {
            // A negative length cannot be an SSID's; the mapping refuses it as too long.
            DWORD length = ssidLength < 0 ? kMaxSsidLength + 1 : static_cast<DWORD>(ssidLength);
            InstallPskKey(*security, ssid, length, kSetAuthSecuKeyLog);
        }
        if (security->enumEncryStatus == AP_ENCRYPTION_WEP || auth == AP_AUTH_SHARED || auth == AP_AUTH_AUTO)
            InstallWepKeys(*security, kSetAuthSecuKeyLog);
    }
    DebugPrint("[Korvane] <-- SoftAP::SetAuthSecuKey()\n");
}
