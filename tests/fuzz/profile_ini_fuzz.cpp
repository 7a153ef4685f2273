// libFuzzer target for the profile store's readers: the profile file, its
// blob file and an exchange file are outside text.
//
// The input is the profile file's text, then optionally a NUL and the blob
// file's text. Every section is loaded as a record (as enumerating the
// profiles does), and the same text is imported as an exchange file; each
// record must keep its lengths within its fields and its texts terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine.h"
#include "nativewifi/profile_io.h"

// The program's log sink: refusals of damaged values are expected here.
void DebugPrint(LPCSTR, ...) {}
void DebugPrintLevel(int, LPCSTR, ...) {}

namespace {

void CheckText(const CHAR *text, size_t size) {
    if (std::memchr(text, 0, size) == nullptr) std::abort();
}

void CheckRecord(const ProfileData &p) {
    if (p.SSIDLength > sizeof(p.SSID) || p.WPAPSKLength > sizeof(p.WPAPSK)) std::abort();
    if (p.ServerCertLen > sizeof(p.ServerCertData) || p.ClientCertLen > sizeof(p.ClientCertData)) std::abort();
    if (p.EapConfigBlobLen > sizeof(p.EapConfigBlob)) std::abort();
    CheckText(p.WEPKey1, sizeof(p.WEPKey1));
    CheckText(p.WEPKey2, sizeof(p.WEPKey2));
    CheckText(p.WEPKey3, sizeof(p.WEPKey3));
    CheckText(p.WEPKey4, sizeof(p.WEPKey4));
    CheckText(p.ID, sizeof(p.ID));
    CheckText(p.Password, sizeof(p.Password));
    CheckText(p.ServerName, sizeof(p.ServerName));
    CheckText(p.DomainName, sizeof(p.DomainName));
    CheckText(p.PACFilePath, sizeof(p.PACFilePath));
    CheckText(p.ProfileName, sizeof(p.ProfileName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static sim::Machine machine;
    static sim::ScopedMachine scope(machine);
    static CNativeWiFiProfIni store(4, 1);
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\0');
    const std::string folder = store.Folder();
    machine.files.write(folder + "QN1300_Wireless_prof", input.substr(0, split));
    machine.files.write(folder + "QN1300_Wireless_PROFconfigBlob",
                        split == std::string::npos ? std::string() : input.substr(split + 1));
    machine.files.remove(folder + "QN1300_Wireless_sta");

    std::vector<std::string> names;
    store.ListProfiles("Wireless", names);
    for (auto &name : names) {
        ProfileData p = {};
        LoadProfileRecord(store, &p, name.c_str(), "\\\\.\\Wireless");
        CheckRecord(p);
    }

    const std::string exchange = "C:\\exchange.prf";
    machine.files.write(exchange, input);
    machine.files.remove(folder + "QN1300_Other_prof");
    machine.files.remove(folder + "QN1300_Other_PROFconfigBlob");
    if (store.ImportProfile("Other", exchange.c_str()) == 1) {
        store.ListProfiles("Other", names);
        for (auto &name : names) {
            ProfileData p = {};
            LoadProfileRecord(store, &p, name.c_str(), "\\\\.\\Other");
            CheckRecord(p);
        }
    }
    return 0;
}
