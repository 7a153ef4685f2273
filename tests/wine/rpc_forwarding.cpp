// The forwarding path on a real RPC run time: the real Korvane.dll, a write
// it cannot make directly, and tests/wine/registry_service.cpp serving the
// registry service's endpoint. The requests must arrive byte for byte as the
// service's request layout gives them; a service that faults, ends during
// the call or refuses the caller must leave this program running with the
// write's failure code, and the next write must reach the service again.
// The service answers nothing, so the library reads a forwarded value back:
// here the key cannot be made by anyone (see below), the value is never
// there, and every forwarded write must report its failure (-6, the value)
// although its requests arrived.
//
//   rpc_forwarding.exe Korvane.dll registry_service.exe
//
// The direct write fails because its key would be a non-volatile key under
// a volatile one (ERROR_CHILD_MUST_BE_VOLATILE), which Wine refuses as
// Windows does; Wine does not enforce key rights.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef LONG(__cdecl *WriteRegValueFn)(HKEY, LPCSTR, LPCSTR, const BYTE *, DWORD, DWORD);

const char kParentKey[] = "Software\\KorvaneRpcTest";
const char kKeyPath[] = "Software\\KorvaneRpcTest\\Forwarded";
const char kReadyEvent[] = "KorvaneRegistryServiceReady";
const DWORD kRequestSize = 1024;

int g_passed = 0, g_failed = 0;

void check(bool ok, const std::string &what) {
    ok ? ++g_passed : ++g_failed;
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
}

// A request as the service must receive it, built from the layout: code,
// argument count, then each argument as a 32-bit length and its bytes.
struct Request {
    std::vector<BYTE> bytes;
    Request(BYTE code, BYTE count) : bytes{code, count} {}
    Request &length(DWORD n) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(n >> (8 * i)));
        return *this;
    }
    Request &data(const void *p, DWORD n) {
        length(n);
        bytes.insert(bytes.end(), static_cast<const BYTE *>(p), static_cast<const BYTE *>(p) + n);
        return *this;
    }
    Request &text(const char *t) { return data(t, static_cast<DWORD>(std::strlen(t) + 1)); }
    Request &dword(DWORD v) { return length(4).length(v); }
    std::vector<BYTE> whole() const {
        std::vector<BYTE> b = bytes;
        b.resize(kRequestSize, 0);
        return b;
    }
};

std::vector<std::vector<BYTE>> ReadRecords(const std::string &file) {
    std::vector<std::vector<BYTE>> out;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    std::vector<BYTE> buffer(kRequestSize);
    DWORD got = 0;
    while (ReadFile(h, buffer.data(), kRequestSize, &got, nullptr) && got) {
        buffer.resize(got);
        out.push_back(buffer);
        buffer.assign(kRequestSize, 0);
    }
    CloseHandle(h);
    return out;
}

std::string Hex(const std::vector<BYTE> &b, size_t n) {
    std::string s;
    char part[4];
    for (size_t i = 0; i < n && i < b.size(); ++i) {
        std::snprintf(part, sizeof(part), "%02x ", b[i]);
        s += part;
    }
    return s;
}

class Service {
public:
    Service(const std::string &exe, const std::string &record) : exe_(exe), record_(record) {
        ready_ = CreateEventA(nullptr, TRUE, FALSE, kReadyEvent);
    }
    ~Service() {
        Stop();
        CloseHandle(ready_);
    }
    bool Start(const char *mode) {
        Stop();
        ResetEvent(ready_);
        std::string command = "\"" + exe_ + "\" \"" + record_ + "\" " + kReadyEvent + " " + mode;
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        std::vector<char> line(command.begin(), command.end());
        line.push_back(0);
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        HANDLE waits[2] = {ready_, process_};
        return WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    bool Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
    void Stop() {
        if (!process_) return;
        if (Running()) TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 10000);
        CloseHandle(process_);
        process_ = nullptr;
    }

private:
    std::string exe_, record_;
    HANDLE ready_ = nullptr;
    HANDLE process_ = nullptr;
};

// The library loaded afresh, so that its registry client starts unbound.
class Library {
public:
    explicit Library(const char *path) : module_(LoadLibraryA(path)) {
        if (module_) write_ = reinterpret_cast<WriteRegValueFn>(GetProcAddress(module_, "KOVA_WriteRegValue"));
    }
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    bool Loaded() const { return write_ != nullptr; }
    LONG WriteText(const char *name, const char *text) {
        return write_(HKEY_CURRENT_USER, kKeyPath, name, reinterpret_cast<const BYTE *>(text), REG_SZ,
                      static_cast<DWORD>(std::strlen(text)));
    }
    LONG WriteDword(const char *name, DWORD value) {
        return write_(HKEY_CURRENT_USER, kKeyPath, name, reinterpret_cast<const BYTE *>(&value), REG_DWORD, 4);
    }

private:
    HMODULE module_;
    WriteRegValueFn write_ = nullptr;
};

void ClearRecord(const std::string &record) {
    HANDLE h = CreateFileA(record.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

void CompareRecords(const std::string &record, const std::vector<Request> &expected, const char *phase) {
    std::vector<std::vector<BYTE>> got = ReadRecords(record);
    check(got.size() == expected.size(), std::string(phase) + ": " + std::to_string(got.size()) + " requests received, " +
                                             std::to_string(expected.size()) + " expected");
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        std::vector<BYTE> want = expected[i].whole();
        check(got[i] == want, std::string(phase) + ": request " + std::to_string(i + 1) + " byte for byte (got " +
                                  Hex(got[i], 24) + "..., expected " + Hex(want, 24) + "...)");
    }
}

Request CreateKeyRequest() { return Request(2, 2).text(kKeyPath).dword(2); }

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::printf("usage: rpc_forwarding Korvane.dll registry_service.exe\n");
        return 2;
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string record = std::string(temp) + "korvane-registry-requests.bin";

    // The premise: the direct write fails, in a way the fall-back takes.
    HKEY parent = nullptr, child = nullptr;
    RegDeleteKeyA(HKEY_CURRENT_USER, kParentKey);
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kParentKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &parent, nullptr);
    check(rc == ERROR_SUCCESS, "volatile parent key created: " + std::to_string(rc));
    rc = RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         &child, nullptr);
    check(rc == ERROR_CHILD_MUST_BE_VOLATILE, "a non-volatile key under it is refused: " + std::to_string(rc));
    if (child) RegCloseKey(child);

    Service service(argv[2], record);

    {  // Forwarded writes arrive byte for byte.
        ClearRecord(record);
        check(service.Start("serve"), "service listens");
        Library lib(argv[1]);
        check(lib.Loaded(), "Korvane.dll loaded");
        if (lib.Loaded()) {
            check(lib.WriteText("Greeting", "hello") == -6, "text write forwarded, not read back: reported failed");
            check(lib.WriteDword("Channel", 11) == -6, "number write forwarded, not read back: reported failed");
            const DWORD eleven = 11;
            CompareRecords(record,
                           {CreateKeyRequest(),
                            Request(1, 6).text(kKeyPath).text("Greeting").dword(REG_SZ).data("hello", 5).dword(5).dword(2),
                            CreateKeyRequest(),
                            Request(1, 6).text(kKeyPath).text("Channel").dword(REG_DWORD).data(&eleven, 4).dword(4).dword(2)},
                           "serve");
            // A password value travels in its scrambled form only.
            ClearRecord(record);
            const char passphrase[] = "correct horse battery";
            check(lib.WriteText("WPAPSK", passphrase) == -6,
                  "password write forwarded, not read back: reported failed");
            std::vector<std::vector<BYTE>> got = ReadRecords(record);
            const std::string bytes = got.size() == 2 ? std::string(got[1].begin(), got[1].end()) : std::string();
            check(got.size() == 2 && bytes.find("WPAPSK") != std::string::npos &&
                      bytes.find(passphrase) == std::string::npos,
                  "the password request names the value but not the passphrase");
        }
    }

    const struct {
        const char *mode;
        const char *what;
        bool recorded;  // the failed request reached the procedure
    } failures[] = {
        {"fault", "service faults", true},
        {"exit", "service ends during the call", true},
        {"refuse", "service refuses the caller", false},
    };
    for (const auto &f : failures) {
        ClearRecord(record);
        check(service.Start(f.mode), std::string(f.mode) + ": service listens");
        Library lib(argv[1]);
        if (!lib.Loaded()) continue;
        LONG first = lib.WriteText("Greeting", "again");
        check(first == -4, std::string(f.what) + ": the write fails with -4 (its key), got " + std::to_string(first));
        if (!service.Running()) check(service.Start("serve"), std::string(f.mode) + ": service listens again");
        LONG next = lib.WriteText("Greeting", "again");
        check(next == -6, std::string(f.what) + ": the next write binds again and is forwarded (its requests below), "
                                                "not read back, got " + std::to_string(next));
        std::vector<Request> expected;
        if (f.recorded) expected.push_back(CreateKeyRequest());
        expected.push_back(CreateKeyRequest());
        expected.push_back(Request(1, 6).text(kKeyPath).text("Greeting").dword(REG_SZ).data("again", 5).dword(5).dword(2));
        CompareRecords(record, expected, f.mode);
    }
    service.Stop();

    if (parent) RegCloseKey(parent);
    RegDeleteKeyA(HKEY_CURRENT_USER, kParentKey);
    DeleteFileA(record.c_str());
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed ? 1 : 0;
}
