// WritePrivateProfileStringA: the exact bytes it leaves in the file, its
// deletions and its failures.
#include <windows.h>

#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

namespace {

// A test file that does not exist yet and is removed at the end.
class NewFile {
public:
    explicit NewFile(const std::string &name) : path_(fixture::path(name)) { fixture::removeFile(path_); }
    ~NewFile() { fixture::removeFile(path_); }
    const char *path() const { return path_.c_str(); }
    std::string bytes() const { return fixture::readFile(path_); }

private:
    std::string path_;
};

BOOL write(const char *section, const char *key, const char *value, const char *file) {
    return WritePrivateProfileStringA(section, key, value, file);
}

}  // namespace

KV_CASE(profile_write_layout) {
    NewFile ini("write-layout.ini");
    CHECK_EQ(write("App", "key", "string", ini.path()), TRUE);
    CHECK_EQ(ini.bytes(), "[App]\r\nkey=string\r\n");

    // New keys go to the end of their section, new sections to the end of
    // the file; an existing key is rewritten in place.
    CHECK_EQ(write("App2", "key4", "string4", ini.path()), TRUE);
    CHECK_EQ(write("app", "key2", "string2", ini.path()), TRUE);
    CHECK_EQ(write("App", "KEY", "changed", ini.path()), TRUE);
    CHECK_EQ(write("App2", "empty", "", ini.path()), TRUE);
    CHECK_EQ(ini.bytes(),
             "[App]\r\nkey=changed\r\nkey2=string2\r\n"
             "[App2]\r\nkey4=string4\r\nempty=\r\n");

    // Reads see the writes at once.
    char buffer[32];
    CHECK_EQ(GetPrivateProfileStringA("App", "key", "", buffer, sizeof(buffer), ini.path()), 7u);
    CHECK_STR(buffer, "changed");
    CHECK_EQ(GetPrivateProfileStringA("App2", "empty", "dflt", buffer, sizeof(buffer), ini.path()), 0u);
    CHECK_STR(buffer, "");
}

KV_CASE(profile_write_keeps_other_lines) {
    NewFile ini("write-keep.ini");
    REQUIRE(fixture::writeFile(ini.path(), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"));
    CHECK_EQ(write("a", "z", "3", ini.path()), TRUE);
    CHECK_EQ(ini.bytes(), "[a]\r\nx=1\r\nz=3\r\n[b]\r\ny=2\r\n");
}

KV_CASE(profile_write_deletes) {
    NewFile ini("write-delete.ini");
    for (auto *w : {"key1", "key2", "key3"}) write("App1", w, "v", ini.path());
    write("App2", "key4", "v", ini.path());
    write("App3", "key5", "v", ini.path());
    {
        KV_ROW("NULL value deletes the key");
        CHECK_EQ(write("App1", "key2", nullptr, ini.path()), TRUE);
        CHECK_EQ(ini.bytes(), "[App1]\r\nkey1=v\r\nkey3=v\r\n[App2]\r\nkey4=v\r\n[App3]\r\nkey5=v\r\n");
    }
    {
        KV_ROW("deleting it again");
        CHECK_EQ(write("App1", "key2", nullptr, ini.path()), TRUE);
        CHECK_EQ(ini.bytes(), "[App1]\r\nkey1=v\r\nkey3=v\r\n[App2]\r\nkey4=v\r\n[App3]\r\nkey5=v\r\n");
    }
    {
        KV_ROW("NULL key deletes the section");
        CHECK_EQ(write("App1", nullptr, "ignored", ini.path()), TRUE);
        CHECK_EQ(write("app2", nullptr, nullptr, ini.path()), TRUE);
        CHECK_EQ(ini.bytes(), "[App3]\r\nkey5=v\r\n");
    }
    {
        KV_ROW("deleting the last key leaves the header");
        CHECK_EQ(write("App3", "key5", nullptr, ini.path()), TRUE);
        CHECK_EQ(ini.bytes(), "[App3]\r\n");
    }
    {
        KV_ROW("missing section");
        CHECK_EQ(write("none", "key", nullptr, ini.path()), TRUE);
        CHECK_EQ(write("none", nullptr, nullptr, ini.path()), TRUE);
        CHECK_EQ(ini.bytes(), "[App3]\r\n");
    }
}

KV_CASE(profile_write_failures) {
    NewFile ini("write-fail.ini");
    {
        KV_ROW("NULL section, no file");
        SetLastError(0xdeadbeef);
        CHECK_EQ(write(nullptr, "key", "string", ini.path()), FALSE);
        CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        CHECK(!fixture::fileExists(ini.path()));
    }
    {
        KV_ROW("NULL section, existing file");
        REQUIRE(fixture::writeFile(ini.path(), "[s]\r\nk=v\r\n"));
        SetLastError(0xdeadbeef);
        CHECK_EQ(write(nullptr, "k", "w", ini.path()), FALSE);
        CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        CHECK_EQ(ini.bytes(), "[s]\r\nk=v\r\n");
    }
    {
        KV_ROW("empty file name");
        SetLastError(0xdeadbeef);
        CHECK_EQ(write("App", "key", "string", ""), FALSE);
        CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    {
        // (W) Windows flushes its cache and succeeds; Wine fails.
        KV_ROW("all NULL");
        CHECK_EQ_W(write(nullptr, nullptr, nullptr, ini.path()), TRUE, FALSE);
        CHECK_EQ(ini.bytes(), "[s]\r\nk=v\r\n");
    }
}

KV_CASE(profile_write_bare_name_in_windows_directory) {
    std::string inWindows = fixture::windowsDirectory() + "\\kvconf-write.ini";
    fixture::removeFile(inWindows);
    CHECK_EQ(write("App", "key", "string", "kvconf-write.ini"), TRUE);
    CHECK_EQ(fixture::readFile(inWindows), "[App]\r\nkey=string\r\n");
    fixture::removeFile(inWindows);
}

KV_CASE(profile_section_read_and_write) {
    NewFile ini("write-section.ini");
    REQUIRE(fixture::writeFile(ini.path(), "[a]\r\nx=1\r\n[b]\r\ny=2\r\nz = 3\r\n[c]\r\nw=4\r\n"));
    char buffer[64];
    {
        KV_ROW("a section's entries, key=value each, then a final NUL");
        std::memset(buffer, 'X', sizeof(buffer));
        CHECK_EQ(GetPrivateProfileSectionA("B", buffer, sizeof(buffer), ini.path()), 8u);
        CHECK(std::memcmp(buffer, "y=2\0z=3\0\0", 9) == 0);
    }
    {
        KV_ROW("a missing section");
        std::memset(buffer, 'X', sizeof(buffer));
        CHECK_EQ(GetPrivateProfileSectionA("none", buffer, sizeof(buffer), ini.path()), 0u);
        CHECK_EQ(buffer[0], '\0');
    }
    {
        KV_ROW("an existing section is replaced where it stands");
        CHECK_EQ(WritePrivateProfileSectionA("B", "k=9\0m=\0", ini.path()), TRUE);
        CHECK_EQ(ini.bytes(), "[a]\r\nx=1\r\n[b]\r\nk=9\r\nm=\r\n[c]\r\nw=4\r\n");
        CHECK_EQ(GetPrivateProfileStringA("b", "k", "", buffer, sizeof(buffer), ini.path()), 1u);
        CHECK_STR(buffer, "9");
    }
    {
        KV_ROW("a new section goes to the end of the file");
        CHECK_EQ(WritePrivateProfileSectionA("d", "n=7\0", ini.path()), TRUE);
        CHECK_EQ(ini.bytes(), "[a]\r\nx=1\r\n[b]\r\nk=9\r\nm=\r\n[c]\r\nw=4\r\n[d]\r\nn=7\r\n");
    }
}
