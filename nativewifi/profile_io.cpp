#include "nativewifi/profile_io.h"

#include <cstdio>
#include <cstring>

#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/secure_wipe.h"

namespace {

constexpr LONG kDefaultFragThresh = 2346;
constexpr LONG kHighestCipherMode = 9;
// Certificate data as text: two digits per byte of the field and a NUL.
constexpr DWORD kCertTextSize = 2 * kProfileCertSize + 1;

// The length of a text field that may lack its terminator.
DWORD BoundedLength(const void *text, DWORD size) {
    const void *end = std::memchr(text, 0, size);
    return end ? static_cast<DWORD>(static_cast<const BYTE *>(end) - static_cast<const BYTE *>(text)) : size;
}

// Bytes from hexadecimal text, at most count of them: the bytes the text
// spells, then zeros where it runs short.
void DecodeHex(LPCSTR text, BYTE *out, DWORD count) {
    DWORD available = static_cast<DWORD>(std::strlen(text)) / 2;
    DWORD n = available < count ? available : count;
    HexToBytes(text, out, n);
    std::memset(out + n, 0, count - n);
}

// Loading: each operation reads its key and converts it into the field; an
// absent key leaves the field as it is.
class RecordReader {
public:
    // The section is read once, here; the blob comes from its own file.
    RecordReader(const CNativeWiFiProfIni &store, const std::string &base, LPCSTR section,
                 const std::string *blobFile)
        : m_Store(store),
          m_Base(base),
          m_Section(section),
          m_BlobFile(blobFile),
          m_Entries(store.ReadSection(store.BuildFileName(base.c_str(), kProfileFile), section)) {}
    ~RecordReader() {
        WipeSecret(m_Value, sizeof(m_Value));
        m_Entries.Wipe();
    }

    void Default(LONG &field, LONG value) { field = value; }
    template <size_t N> void Clear(CHAR (&field)[N]) { std::memset(field, 0, N); }

    bool Number(LPCSTR key, LONG &field) {
        if (!Read(key)) return false;
        field = ParseProfileNumber(m_Value);
        return true;
    }
    // A conditional key's switch: its key present and non-zero.
    bool Switch(LPCSTR key, LONG &field) { return Number(key, field) && field; }
    void CipherMode(LONG &field) {
        field = 1;
        if (Number("CipherMode", field) && field > kHighestCipherMode) field = 1;
    }
    void PowerSave(LONG &field) {
        LONG value = 0;
        if (Number("ProfilePSMode", value)) field = value >= 1 ? 1 : 0;
    }
    void Channel(LONG &field) {
        LONG channel = 0;
        if (!Number("Channel", channel)) return;
        field = static_cast<LONG>(ChannelToFrequency(static_cast<DWORD>(channel)));
        DebugPrint("[Korvane] CNativeWiFiProfMgr::ReadProfileData: ChannelToFrequency(atol(Data)=%d) = %d)\n",
                   static_cast<int>(channel), static_cast<int>(field));
    }
    // Copies the text with its terminator when it fits the field.
    void Text(LPCSTR key, CHAR *field, DWORD fieldSize) {
        if (!Read(key)) return;
        DWORD n = static_cast<DWORD>(std::strlen(m_Value));
        if (n >= fieldSize) return TooLong(key);
        std::memcpy(field, m_Value, n + 1);
    }
    // Raw bytes with their count; the rest of the field is cleared.
    void Bytes(LPCSTR key, BYTE *field, DWORD fieldSize, ULONG &length) {
        if (!Read(key)) return;
        DWORD n = static_cast<DWORD>(std::strlen(m_Value));
        if (n > fieldSize) return TooLong(key);
        std::memset(field, 0, fieldSize);
        std::memcpy(field, m_Value, n);
        length = n;
    }
    void Certificate(LPCSTR lengthKey, LPCSTR dataKey, ULONG &length, BYTE *data) {
        LONG n = 0;
        if (Number(lengthKey, n)) {
            if (static_cast<ULONG>(n) > kProfileCertSize) TooLong(lengthKey);
            else length = static_cast<ULONG>(n);
        }
        if (Read(dataKey, kCertTextSize)) DecodeHex(m_Value, data, length < kProfileCertSize ? length : kProfileCertSize);
    }
    // Type 0: the hexadecimal digits as typed; other types: the key's
    // characters, which the file holds as their codes.
    void WepKey(LPCSTR key, LONG type, CHAR *field) {
        if (!Read(key)) return;
        DWORD n = static_cast<DWORD>(std::strlen(m_Value));
        if (type == 0) {
            if (n >= kProfileWepKeySize) return TooLong(key);
            std::memcpy(field, m_Value, n + 1);
            return;
        }
        if (n / 2 >= kProfileWepKeySize) return TooLong(key);
        HexToBytes(m_Value, reinterpret_cast<BYTE *>(field), n / 2);
        // Terminated here, so that a shorter key never keeps the tail of the
        // one the record held before.
        field[n / 2] = '\0';
    }
    void Blob(ProfileData &p) {
        std::memset(p.EapConfigBlob, 0, sizeof(p.EapConfigBlob));
        p.EapConfigBlobLen = 0;
        LONG length = 0;
        if (!Switch("EapConfigBlobLen", length)) return;
        if (static_cast<ULONG>(length) > kProfileEapBlobSize) return TooLong("EapConfigBlobLen");
        p.EapConfigBlobLen = static_cast<ULONG>(length);
        CHAR text[2 * kProfileEapBlobSize + 1] = {};
        if (m_BlobFile)
            m_Store.ReadBlob(*m_BlobFile, m_Section, text, 2 * static_cast<DWORD>(length));
        else
            m_Store.ReadProfileValue(m_Base.c_str(), kProfileBlobFile, m_Section, "EapConfigBlob", text,
                                     2 * static_cast<DWORD>(length));
        if (text[0]) DecodeHex(text, p.EapConfigBlob, static_cast<DWORD>(length));
    }

private:
    // The value of the key in m_Value; an empty value counts as absent.
    bool Read(LPCSTR key, DWORD size = kProfileValueSize) {
        std::memset(m_Value, 0, sizeof(m_Value));
        m_Store.ReadValue(m_Entries, m_Section, key, m_Value, size);
        return m_Value[0] != '\0';
    }
    void TooLong(LPCSTR key) {
        DebugPrint("[Korvane] CNativeWiFiProfMgr::ReadProfileData: %s does not fit its field, skipped\n", key);
    }

    const CNativeWiFiProfIni &m_Store;
    const std::string &m_Base;
    LPCSTR m_Section;
    const std::string *m_BlobFile;
    ProfileSectionEntries m_Entries;
    CHAR m_Value[kCertTextSize] = {};
};

// Saving: each operation sets its key from the field into the section's
// entries, and the blob into its text; the save stores both in one go. The
// defaults and clearing of loading have nothing to do.
class RecordWriter {
public:
    RecordWriter(const CNativeWiFiProfIni &store, LPCSTR section, ProfileSectionEntries &entries, std::string &blob)
        : m_Store(store), m_Section(section), m_Entries(entries), m_Blob(blob) {}

    void Default(LONG, LONG) {}
    template <size_t N> void Clear(const CHAR (&)[N]) {}

    void Number(LPCSTR key, LONG value) {
        CHAR text[16];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
        Write(key, text);
    }
    bool Switch(LPCSTR key, LONG value) {
        Number(key, value);
        return value != 0;
    }
    void CipherMode(LONG value) { Number("CipherMode", value); }
    void PowerSave(LONG value) { Number("ProfilePSMode", value); }
    void Channel(LONG frequency) {
        LONG channel = static_cast<LONG>(FrequencyToChannel(static_cast<DWORD>(frequency)));
        DebugPrint("[Korvane] CNativeWiFiProfMgr::SaveProfile: FrequencyToChannel(Freq=%d) = %d)\n",
                   static_cast<int>(frequency), static_cast<int>(channel));
        Number("Channel", channel);
    }
    // Up to the terminator, and never more than the field holds as text.
    void Text(LPCSTR key, const CHAR *field, DWORD fieldSize) {
        CHAR text[kProfileValueSize] = {};
        std::memcpy(text, field, BoundedLength(field, fieldSize - 1));
        Write(key, text);
        WipeSecret(text, sizeof(text));
    }
    // The first length bytes up to a zero byte, as text.
    void Bytes(LPCSTR key, const BYTE *field, DWORD fieldSize, ULONG length) {
        CHAR text[2 * kProfilePskSize] = {};
        std::memcpy(text, field, BoundedLength(field, length < fieldSize ? length : fieldSize));
        Write(key, text);
        WipeSecret(text, sizeof(text));
    }
    void Certificate(LPCSTR lengthKey, LPCSTR dataKey, ULONG length, const BYTE *data) {
        ULONG n = length < kProfileCertSize ? length : kProfileCertSize;
        Number(lengthKey, static_cast<LONG>(n));
        Write(dataKey, BytesToHexText(data, n, false).c_str());
    }
    void WepKey(LPCSTR key, LONG type, const CHAR *field) {
        if (type == 0) return Text(key, field, kProfileWepKeySize);
        std::string hex = BytesToHexText(reinterpret_cast<const BYTE *>(field),
                                         BoundedLength(field, kProfileWepKeySize - 1), true);
        Write(key, hex.c_str());
        WipeSecret(hex.data(), static_cast<DWORD>(hex.size()));
    }
    void Blob(const ProfileData &p) {
        ULONG length = p.EapConfigBlobLen < kProfileEapBlobSize ? p.EapConfigBlobLen : kProfileEapBlobSize;
        if (Switch("EapConfigBlobLen", static_cast<LONG>(length)))
            m_Blob = BytesToHexText(p.EapConfigBlob, length, true);
    }

private:
    void Write(LPCSTR key, LPCSTR value) { m_Store.SetValue(m_Entries, m_Section, key, value); }

    const CNativeWiFiProfIni &m_Store;
    LPCSTR m_Section;
    ProfileSectionEntries &m_Entries;
    std::string &m_Blob;
};

// The carried keys in their order, for both directions: Record is
// ProfileData with a RecordReader, const ProfileData with a RecordWriter.
// A conditional key follows its switch: for "FragThresh", "RtsThresh" and
// the blob the switch key itself, for the certificates the switch field.
template <class Io, class Record> void WalkProfileKeys(Io &io, Record &p) {
    io.Number("ACPowerCam", p.ACPowerCam);
    io.Number("AuthenProtocol", p.AuthenProtocol);
    io.Number("AuthMode", p.AuthMode);
    io.Number("CCX2Control", p.CCX2Control);
    io.Channel(p.Channel);
    io.Default(p.UseClientCert, 0);
    io.Number("UseClientCert", p.UseClientCert);
    if (p.UseClientCert) io.Certificate("ClientCertLen", "ClientCertData", p.ClientCertLen, p.ClientCertData);
    io.Clear(p.DomainName);
    io.Text("DomainName", p.DomainName, sizeof(p.DomainName));
    io.CipherMode(p.CipherMode);
    io.Default(p.FragThresh, kDefaultFragThresh);
    if (io.Switch("UseFrag", p.UseFrag)) io.Number("FragThresh", p.FragThresh);
    io.Clear(p.ID);
    io.Text("ID", p.ID, sizeof(p.ID));
    io.Clear(p.Password);
    io.Text("Password", p.Password, sizeof(p.Password));
    io.Number("IDMode", p.IDMode);
    io.Number("IntermediateCert", p.IntermediateCert);
    io.Number("NameRule", p.NameRule);
    io.Default(p.NetworkType, 1);
    io.Number("NetworkType", p.NetworkType);
    io.Text("PACFilePath", p.PACFilePath, sizeof(p.PACFilePath));
    io.Number("PasswordMode", p.PasswordMode);
    io.Number("PreambleType", p.PreambleType);
    io.PowerSave(p.ProfilePSMode);
    io.Number("ProvisioningTunnel", p.ProvisioningTunnel);
    io.Number("ProvisionMode", p.ProvisionMode);
    if (io.Switch("UseRts", p.UseRts)) io.Number("RtsThresh", p.RtsThresh);
    io.Number("UseServerCert", p.UseServerCert);
    if (p.UseServerCert) io.Certificate("ServerCertLen", "ServerCertData", p.ServerCertLen, p.ServerCertData);
    io.Clear(p.ServerName);
    io.Text("ServerName", p.ServerName, sizeof(p.ServerName));
    io.Number("SessionResumption", p.SessionResumption);
    io.Bytes("SSID", p.SSID, sizeof(p.SSID), p.SSIDLength);
    io.Number("TunnelProtocol", p.TunnelProtocol);
    io.Number("TXPower", p.TXPower);
    io.Number("Use8021X", p.Use8021X);
    io.Number("UsePAC", p.UsePAC);
    io.Number("WAPIPSK_KEYTYPE", p.WAPIPSK_KEYTYPE);
    io.Number("WEPKey1Type", p.WEPKey1Type);
    io.WepKey("WEPKey1", p.WEPKey1Type, p.WEPKey1);
    io.Number("WEPKey2Type", p.WEPKey2Type);
    io.WepKey("WEPKey2", p.WEPKey2Type, p.WEPKey2);
    io.Number("WEPKey3Type", p.WEPKey3Type);
    io.WepKey("WEPKey3", p.WEPKey3Type, p.WEPKey3);
    io.Number("WEPKey4Type", p.WEPKey4Type);
    io.WepKey("WEPKey4", p.WEPKey4Type, p.WEPKey4);
    io.Number("WEPKeyUse", p.WEPKeyUse);
    io.Bytes("WPAPSK", p.WPAPSK, sizeof(p.WPAPSK), p.WPAPSKLength);
    io.Blob(p);
    io.Number("SSOInfoInProf", p.SSOInfoInProf);
    io.Default(p.UseDiagnostic, 0);
    io.Number("UseDiagnostic", p.UseDiagnostic);
}

}  // namespace

std::string AdapterBaseName(LPCSTR adapterName) {
    if (!adapterName || std::strlen(adapterName) <= 4) return std::string();
    return std::string(adapterName + 4);
}

int LoadProfileRecord(const CNativeWiFiProfIni &store, ProfileData *profile, LPCSTR sectionName,
                      LPCSTR adapterName, const std::string *blobFile) {
    if (!profile || !sectionName || std::strlen(sectionName) >= kProfileNameSize ||
        !IsSafeProfileSectionName(sectionName)) {
        DebugPrint("[Korvane] CNativeWiFiProfMgr::ReadProfileData: refused profile name %s\n",
                   sectionName ? sectionName : "");
        return 0;
    }
    std::string base = AdapterBaseName(adapterName);
    RecordReader in(store, base, sectionName, blobFile);
    std::memcpy(profile->ProfileName, sectionName, std::strlen(sectionName) + 1);
    WalkProfileKeys(in, *profile);
    return 1;
}

BOOL SaveProfileRecord(CNativeWiFiProfIni &store, LPCSTR oldName, const ProfileData *profile, LPCSTR adapterName) {
    std::string base = AdapterBaseName(adapterName);
    if (!profile || !oldName) return FALSE;
    const ProfileData &p = *profile;
    // Checked before anything goes: a save that cannot finish must not have
    // removed the old section.
    LPCSTR name = p.ProfileName;
    if (BoundedLength(name, kProfileNameSize) >= kProfileNameSize || !IsSafeProfileSectionName(name) ||
        !IsSafeProfileSectionName(oldName) || store.BuildFileName(base.c_str(), kProfileFile).empty()) {
        DebugPrint("[Korvane] CNativeWiFiProfMgr::SaveProfile: refused profile or adapter name\n");
        return FALSE;
    }
    // The blank section with the record's keys set into it, stored at once
    // in place of the old section: the keys of blanking and then writing key
    // by key, in one rewrite of the file.
    ProfileSectionEntries entries;
    store.BlankEntries(entries, name);
    std::string blob;
    RecordWriter out(store, name, entries, blob);
    WalkProfileKeys(out, p);
    BOOL stored = store.StoreProfile(base.c_str(), oldName, name, entries, blob.empty() ? nullptr : &blob);
    entries.Wipe();
    WipeSecret(blob.data(), static_cast<DWORD>(blob.size()));
    if (!stored) DebugPrint("[Korvane] CNativeWiFiProfMgr::SaveProfile: profile %s could not be stored\n", name);
    return stored;
}

int ReadCurrentProfileName(const CNativeWiFiProfIni &store, std::string &nameOut, LPCSTR adapterName) {
    CHAR name[kProfileValueSize] = {};
    store.ReadProfileValue(AdapterBaseName(adapterName).c_str(), kStationFile, "Config", "CurProfile", name,
                           sizeof(name));
    if (!name[0]) return 0;
    nameOut = name;
    return 1;
}
