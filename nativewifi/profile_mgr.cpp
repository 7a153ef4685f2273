#include "nativewifi/profile_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "nativewifi/profile_io.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/secure_wipe.h"

namespace {

constexpr CHAR kConfigSection[] = "Config";
constexpr CHAR kCommonSection[] = "Common";
// The longest WEP key text a record's key field keeps with its terminator.
constexpr DWORD kMaxWepKeyText = kProfileWepKeySize - 1;

// One value of the adapter's file of this kind, in the 256-byte buffer every
// value is read into; wiped when it goes, since keys and PINs pass here.
class Value {
public:
    Value(const CNativeWiFiProfIni &store, const std::string &base, int kind, LPCSTR section, LPCSTR key) {
        store.ReadProfileValue(base.c_str(), kind, section, key, m_Text, sizeof(m_Text));
        m_Text[sizeof(m_Text) - 1] = '\0';
    }
    ~Value() { WipeSecret(m_Text, sizeof(m_Text)); }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;

    bool Set() const { return m_Text[0] != '\0'; }
    LONG Number() const { return ParseProfileNumber(m_Text); }
    LPCSTR Text() const { return m_Text; }
    DWORD Length() const { return static_cast<DWORD>(std::strlen(m_Text)); }

private:
    CHAR m_Text[kProfileValueSize] = {};
};

std::string Decimal(LONG value) {
    CHAR text[16] = {};
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return text;
}

DWORD Clamp(DWORD value, DWORD limit) { return value < limit ? value : limit; }

// The AP's address from twelve hexadecimal digits; false when the text is
// anything else.
bool ParseMacAddress(LPCSTR text, BYTE *mac) {
    if (std::strlen(text) != 12 || !AllHexDigits(text, 12)) return false;
    HexToBytes(text, mac, 6);
    return true;
}

LONG AuthModeFromWsc(DWORD authType) {
    switch (authType) {
    case 2:
    case 34: return 4;  // WPA-PSK
    case 4: return 1;   // shared
    case 8: return 3;   // WPA
    case 16: return 6;  // WPA2
    case 32: return 7;  // WPA2-PSK
    default: return 0;  // open
    }
}

LONG CipherModeFromWsc(DWORD encryType) {
    switch (encryType) {
    case 4:
    case 12: return 4;  // TKIP
    case 8: return 6;   // AES
    default: return 1;  // none
    }
}

}  // namespace

CNativeWiFiProfMgr::CNativeWiFiProfMgr(LONG modelIndex, LONG encryptedPassword, CNativeWiFiMgr *owner)
    : m_nEncryptedPassword(encryptedPassword),
      m_nModelIndex(modelIndex),
      m_pOwner(owner),
      m_pStore(std::make_unique<CNativeWiFiProfIni>(modelIndex, encryptedPassword)) {}

CNativeWiFiProfMgr::~CNativeWiFiProfMgr() = default;

// ---------------------------------------------------------------- one record

int CNativeWiFiProfMgr::ReadProfileData(ProfileData *profile, std::string sectionName, LONG, LPCSTR adapterName) {
    return LoadProfileRecord(*m_pStore, profile, sectionName.c_str(), adapterName);
}

BOOL CNativeWiFiProfMgr::SaveProfile(std::string oldName, const ProfileData *profile, LONG, LPCSTR adapterName) {
    return SaveProfileRecord(*m_pStore, oldName.c_str(), profile, adapterName);
}

int CNativeWiFiProfMgr::GetCurProfile(std::string &nameOut, LONG, LPCSTR adapterName) {
    return ReadCurrentProfileName(*m_pStore, nameOut, adapterName);
}

// ---------------------------------------------------------------- the profile file

int CNativeWiFiProfMgr::ProfileExists(LPCSTR profile, LONG, LPCSTR adapterName) {
    return m_pStore->ProfileExists(AdapterBaseName(adapterName).c_str(), profile);
}

int CNativeWiFiProfMgr::DeleteProfile(LPCSTR profile, LONG, LPCSTR adapterName) {
    return m_pStore->DeleteProfile(AdapterBaseName(adapterName).c_str(), profile);
}

void CNativeWiFiProfMgr::SetCurrentProfile(LPCSTR profile, LONG, LPCSTR adapterName) {
    // A name the section syntax cannot hold would be recorded but never found.
    if (!profile || !IsSafeProfileSectionName(profile) || std::strlen(profile) >= kProfileNameSize) {
        DebugPrint("[Korvane] CNativeWiFiProfMgr::SetCurrentProfile: refused profile name %s\n",
                   profile ? profile : "");
        return;
    }
    std::string base = AdapterBaseName(adapterName);
    m_pStore->WriteProfileValue(base.c_str(), kStationFile, kConfigSection, "CurProfile", profile);
    m_pStore->CopyProfileToConfig(base.c_str(), profile);
}

BOOL CNativeWiFiProfMgr::ExportProfile(LPCSTR profile, LPCSTR exchangePath, LONG, LPCSTR adapterName) {
    std::string base = AdapterBaseName(adapterName);
    if (!profile || !exchangePath || !*exchangePath || !m_pStore->ProfileExists(base.c_str(), profile)) {
        DebugPrint("[Korvane] CNativeWiFiProfMgr::ExportProfile: no profile %s to export\n", profile ? profile : "");
        return FALSE;
    }
    // The exchange file holds exactly one profile: a file of earlier exports
    // of the same profile is replaced (appending would leave its stale blob
    // first, where an import reads), anything else is not touched.
    for (int kind = kStationFile; kind <= kProfileBlobFile; ++kind) {
        if (lstrcmpiA(m_pStore->BuildFileName(base.c_str(), kind).c_str(), exchangePath) == 0) {
            DebugPrint("[Korvane] CNativeWiFiProfMgr::ExportProfile: %s is a file of the profile store\n",
                       exchangePath);
            return FALSE;
        }
    }
    std::vector<std::string> sections;
    m_pStore->ListSections(exchangePath, sections);
    for (auto &section : sections) {
        if (lstrcmpiA(section.c_str(), profile) != 0) {
            DebugPrint("[Korvane] CNativeWiFiProfMgr::ExportProfile: %s holds other settings\n", exchangePath);
            return FALSE;
        }
    }
    return m_pStore->ExportProfile(base.c_str(), profile, exchangePath);
}

int CNativeWiFiProfMgr::ImportProfile(LPCSTR exchangePath, LONG, LPCSTR adapterName) {
    std::string base = AdapterBaseName(adapterName);
    if (m_pStore->BuildFileName(base.c_str(), kProfileFile).empty()) return kImportFailed;
    if (!exchangePath) return -15;
    std::vector<std::string> sections;
    m_pStore->ListSections(exchangePath, sections);
    // The ini functions find sections without regard to case: a name taken in
    // another case would merge the import into the stored profile.
    if (sections.size() == 1) {
        std::vector<std::string> stored;
        m_pStore->ListProfiles(base.c_str(), stored);
        for (auto &name : stored) {
            if (lstrcmpiA(name.c_str(), sections[0].c_str()) == 0) {
                DebugPrint("[Korvane] CNativeWiFiProfMgr::ImportProfile: profile %s exists\n", name.c_str());
                return -16;
            }
        }
        if (sections[0].size() >= kProfileNameSize) {
            DebugPrint("[Korvane] CNativeWiFiProfMgr::ImportProfile: profile name %s is too long\n",
                       sections[0].c_str());
            return -15;
        }
    }
    return m_pStore->ImportProfile(base.c_str(), exchangePath);
}

int CNativeWiFiProfMgr::EnumerateProfiles(ProfileData *records, LONG *count, LONG reserved, LPCSTR adapterName) {
    if (!count) return 0;
    std::vector<std::string> names;
    m_pStore->ListProfiles(AdapterBaseName(adapterName).c_str(), names);
    // Only names a record can carry are listed, so both calls agree.
    auto unusable = [](const std::string &name) {
        bool refuse = name.size() >= kProfileNameSize || !IsSafeProfileSectionName(name.c_str());
        if (refuse) DebugPrint("[Korvane] CNativeWiFiProfMgr::EnumerateProfiles: skipped profile %s\n", name.c_str());
        return refuse;
    };
    names.erase(std::remove_if(names.begin(), names.end(), unusable), names.end());
    LONG room = *count;
    *count = static_cast<LONG>(names.size());
    if (!records) return 1;
    // Each record as ReadProfileData loads it, the blobs from one read of
    // their file.
    std::string blobs;
    m_pStore->ReadBlobFile(AdapterBaseName(adapterName).c_str(), blobs);
    for (LONG i = 0; i < room && i < *count; ++i) {
        ProfileData record = {};
        LoadProfileRecord(*m_pStore, &record, names[i].c_str(), adapterName, &blobs);
        std::memcpy(&records[i], &record, sizeof(record));
        WipeSecret(&record, sizeof(record));
    }
    WipeSecret(blobs.data(), static_cast<DWORD>(blobs.size()));
    (void)reserved;
    return 1;
}

// ---------------------------------------------------------------- section "Config"

void CNativeWiFiProfMgr::GetConfigWsc(LONG *out, LONG, LPCSTR adapterName) {
    if (!out) return;
    *out = 0;
    Value wsc(*m_pStore, AdapterBaseName(adapterName), kStationFile, kConfigSection, "WSC");
    if (wsc.Set()) *out = wsc.Number();
}

void CNativeWiFiProfMgr::SetConfigWsc(LONG value, LONG, LPCSTR adapterName) {
    m_pStore->WriteProfileValue(AdapterBaseName(adapterName).c_str(), kStationFile, kConfigSection, "WSC",
                                Decimal(value).c_str());
}

void CNativeWiFiProfMgr::GetConfigChannel(LONG *out, LONG, LPCSTR adapterName) {
    if (!out) return;
    Value channel(*m_pStore, AdapterBaseName(adapterName), kStationFile, kConfigSection, "Channel");
    if (channel.Set()) *out = channel.Number();
}

// ---------------------------------------------------------------- the WSC file

void CNativeWiFiProfMgr::SaveWscData(WscData data, LONG, LPCSTR adapterName, LONG channel) {
    std::string base = AdapterBaseName(adapterName);
    auto write = [&](LPCSTR section, LPCSTR key, const std::string &value) {
        m_pStore->WriteProfileValue(base.c_str(), kWscFile, section, key, value.c_str());
    };
    LONG stated = data.Body.NumberofProfile;
    LONG numberOfProfiles = std::clamp<LONG>(stated, 0, kMaxWscCredentials);
    if (numberOfProfiles != stated)
        DebugPrint("[Korvane] CNativeWiFiProfMgr::SaveWscData: credential count %d stored as %d\n",
                   static_cast<int>(stated), static_cast<int>(numberOfProfiles));
    write(kCommonSection, "NumberofProfile", Decimal(numberOfProfiles));
    write(kCommonSection, "ConfigMode", Decimal(data.Header.ConfigMode));
    CHAR pin[kWscPinSize + 1] = {};
    std::memcpy(pin, data.Header.PinCode, kWscPinSize);
    write(kCommonSection, "PinCode", pin);
    WipeSecret(pin, sizeof(pin));
    write(kCommonSection, "Channel", Decimal(channel));

    for (LONG i = 0; i < kMaxWscCredentials; ++i) {
        const WscCredential &c = data.Body.Credentials[i];
        CHAR section[24] = {};
        std::snprintf(section, sizeof(section), "Profile%d", static_cast<int>(i));
        CHAR ssid[NDIS_802_11_LENGTH_SSID + 1] = {};
        std::memcpy(ssid, c.SSID.Ssid, Clamp(c.SSID.SsidLength, NDIS_802_11_LENGTH_SSID));
        write(section, "SSID", ssid);
        write(section, "AuthType", Decimal(static_cast<LONG>(c.AuthType)));
        write(section, "EncryType", Decimal(static_cast<LONG>(c.EncryType)));
        write(section, "KeyIndex", Decimal(static_cast<LONG>(c.KeyIndex)));
        DWORD keyLength = Clamp(c.KeyLength, kWscKeySize);
        write(section, "KeyLength", Decimal(static_cast<LONG>(keyLength)));
        CHAR key[kWscKeySize + 1] = {};
        std::memcpy(key, c.Key, keyLength);
        write(section, "Key", key);
        WipeSecret(key, sizeof(key));
        CHAR mac[13] = {};
        const BYTE *m = c.MacAddress;
        std::snprintf(mac, sizeof(mac), "%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        write(section, "MacAddress", mac);
    }
    WipeSecret(&data, sizeof(data));
}

int CNativeWiFiProfMgr::ReadWscData(WscDataHeader *header, WscDataBody *body, LONG, LPCSTR adapterName) {
    if (!header || !body) return 0;
    std::memset(header, 0, sizeof(*header));
    std::memset(body, 0, sizeof(*body));
    std::string base = AdapterBaseName(adapterName);

    Value configMode(*m_pStore, base, kWscFile, kCommonSection, "ConfigMode");
    if (!configMode.Set()) return 0;
    header->ConfigMode = static_cast<BYTE>(configMode.Number());
    {
        Value pinCode(*m_pStore, base, kWscFile, kCommonSection, "PinCode");
        if (pinCode.Set()) {
            CHAR digits[16] = {};
            std::snprintf(digits, sizeof(digits), "%08u", static_cast<unsigned>(static_cast<DWORD>(pinCode.Number())));
            std::memcpy(header->PinCode, digits, kWscPinSize);
            WipeSecret(digits, sizeof(digits));
        }
    }
    Value channel(*m_pStore, base, kWscFile, kCommonSection, "Channel");
    if (channel.Set()) header->Channel = static_cast<BYTE>(channel.Number());
    Value count(*m_pStore, base, kWscFile, kCommonSection, "NumberofProfile");
    if (!count.Set()) return 1;
    LONG stated = count.Number();
    body->NumberofProfile = std::clamp<LONG>(stated, 0, kMaxWscCredentials);
    if (body->NumberofProfile != stated)
        DebugPrint("[Korvane] CNativeWiFiProfMgr::ReadWscData: credential count %d read as %d\n",
                   static_cast<int>(stated), static_cast<int>(body->NumberofProfile));

    for (LONG i = 0; i < body->NumberofProfile; ++i) {
        WscCredential &c = body->Credentials[i];
        CHAR section[24] = {};
        std::snprintf(section, sizeof(section), "Profile%d", static_cast<int>(i));
        auto number = [&](LPCSTR key, DWORD &field) {
            Value v(*m_pStore, base, kWscFile, section, key);
            if (v.Set()) field = static_cast<DWORD>(v.Number());
        };
        Value ssid(*m_pStore, base, kWscFile, section, "SSID");
        if (ssid.Set()) {
            c.SSID.SsidLength = Clamp(ssid.Length(), NDIS_802_11_LENGTH_SSID);
            std::memcpy(c.SSID.Ssid, ssid.Text(), c.SSID.SsidLength);
        }
        number("AuthType", c.AuthType);
        number("EncryType", c.EncryType);
        number("KeyIndex", c.KeyIndex);
        number("KeyLength", c.KeyLength);
        // The count never claims more bytes than the field or the key text
        // holds.
        Value key(*m_pStore, base, kWscFile, section, "Key");
        DWORD statedLength = c.KeyLength;
        c.KeyLength = static_cast<LONG>(statedLength) < 0 ? 0 : std::min({statedLength, kWscKeySize, key.Length()});
        std::memcpy(c.Key, key.Text(), c.KeyLength);
        if (c.KeyLength != statedLength)
            DebugPrint("[Korvane] CNativeWiFiProfMgr::ReadWscData: key length of %s corrected\n", section);
        Value mac(*m_pStore, base, kWscFile, section, "MacAddress");
        if (mac.Set() && !ParseMacAddress(mac.Text(), c.MacAddress))
            DebugPrint("[Korvane] CNativeWiFiProfMgr::ReadWscData: ignored MAC address %s of %s\n", mac.Text(),
                       section);
    }
    return 1;
}

LONG CNativeWiFiProfMgr::ProfileFromWscCredential(ProfileData *profile, WscCredential credential,
                                                  LONG powerSaveMode) {
    if (!profile) return 0;
    ProfileData &p = *profile;
    std::memset(&p, 0, sizeof(p));
    p.SSIDLength = Clamp(credential.SSID.SsidLength, kProfileSsidSize);
    std::memcpy(p.SSID, credential.SSID.Ssid, kProfileSsidSize);
    std::memcpy(p.BSSID, credential.MacAddress, sizeof(credential.MacAddress));
    p.ProfilePSMode = powerSaveMode;
    p.WscProfile = 1;
    p.WscMarker = 1;
    p.NetworkType = 1;
    p.PreambleType = 2;
    p.RtsThresh = 2347;
    p.AuthMode = AuthModeFromWsc(credential.AuthType);
    DWORD keyLength = Clamp(credential.KeyLength, kWscKeySize);

    if (credential.EncryType == 2) {
        p.CipherMode = 0;
        DWORD k = credential.KeyIndex & 0x7FFFFFFFu;
        if (keyLength && k <= 3) {
            struct WepSlot {
                CHAR *key;
                LONG *type;
            };
            const WepSlot slots[] = {{p.WEPKey1, &p.WEPKey1Type},
                                     {p.WEPKey2, &p.WEPKey2Type},
                                     {p.WEPKey3, &p.WEPKey3Type},
                                     {p.WEPKey4, &p.WEPKey4Type}};
            // The key field keeps its terminator; no WEP key is this long.
            DWORD n = Clamp(keyLength, kMaxWepKeyText);
            p.WEPKeyUse = static_cast<LONG>(k + 1);
            std::memcpy(slots[k].key, credential.Key, n);
            *slots[k].type = keyLength == 5 || keyLength == 13 ? 1 : 0;
        }
    } else {
        p.CipherMode = CipherModeFromWsc(credential.EncryType);
        if (p.AuthMode == 4 || p.AuthMode == 7) {
            p.WPAPSKLength = keyLength;
            std::memcpy(p.WPAPSK, credential.Key, keyLength);
        }
    }
    WipeSecret(&credential, sizeof(credential));
    return p.CipherMode;
}
