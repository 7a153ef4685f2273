// The process token as the library reads it to tell an administrator: the
// groups with their attributes, the two-call size protocol, the query right,
// and the Administrators alias built from its authority and RIDs.
#include <windows.h>

#include <cstring>
#include <vector>

#include "check.h"
#include "fixture.h"

KV_CASE(token_groups_size_protocol_and_query_right) {
    HANDLE token = nullptr;
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    SetLastError(0);
    CHECK(!GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    REQUIRE(needed > sizeof(TOKEN_GROUPS));
    std::vector<BYTE> buffer(needed + 16);
    DWORD again = 0;
    SetLastError(0);
    CHECK(!GetTokenInformation(token, TokenGroups, buffer.data(), needed - 1, &again));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    CHECK_EQ(again, needed);
    CHECK(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &again));
    CHECK_EQ(again, needed);

    // The Administrators alias is among the groups of an administrator's
    // elevated process, enabled.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    REQUIRE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                     &admins));
    CHECK_EQ(GetLengthSid(admins), 16u);
    auto *groups = reinterpret_cast<TOKEN_GROUPS *>(buffer.data());
    bool found = false;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const BYTE *sid = static_cast<const BYTE *>(groups->Groups[i].Sid);
        CHECK(sid >= buffer.data() && sid < buffer.data() + needed);  // inside the caller's buffer
        if (EqualSid(groups->Groups[i].Sid, admins)) {
            found = true;
            CHECK((groups->Groups[i].Attributes & SE_GROUP_ENABLED) != 0);
        }
    }
    CHECK(found);
    FreeSid(admins);
    CloseHandle(token);

    // Without the query right nothing is read.
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY_SOURCE, &token));
    SetLastError(0);
    CHECK(!GetTokenInformation(token, TokenGroups, buffer.data(), needed, &again));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(token);
}

KV_CASE(token_open_into_no_handle_is_refused) {
    SetLastError(0);
    CHECK(!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, nullptr));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOACCESS));
}

KV_CASE(sids_compare_by_value) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID a = nullptr, b = nullptr, users = nullptr;
    REQUIRE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &a));
    REQUIRE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &b));
    REQUIRE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                     &users));
    CHECK(a != b);
    CHECK(IsValidSid(a));
    CHECK(EqualSid(a, b));
    CHECK(!EqualSid(a, users));
    FreeSid(a);
    FreeSid(b);
    FreeSid(users);
}
