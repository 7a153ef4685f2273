// advapi32 tokens and security identifiers over the machine's user.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sddl.h>

#include "stand_in.h"

using namespace win32;

namespace {
struct TokenObject : sim::KernelObject {
    DWORD access = 0;
};

// A SID in its binary form, from "S-1-5-32-544".
std::vector<BYTE> sidFromText(const std::string &text) {
    std::vector<DWORD> parts;
    std::stringstream ss(text.substr(2));
    std::string part;
    while (std::getline(ss, part, '-')) parts.push_back(static_cast<DWORD>(std::strtoul(part.c_str(), nullptr, 10)));
    if (parts.size() < 2) return {};
    std::vector<BYTE> sid(8 + 4 * (parts.size() - 2));
    sid[0] = static_cast<BYTE>(parts[0]);
    sid[1] = static_cast<BYTE>(parts.size() - 2);
    uint64_t authority = parts[1];
    for (int i = 0; i < 6; ++i) sid[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
    for (size_t i = 2; i < parts.size(); ++i) std::memcpy(&sid[8 + 4 * (i - 2)], &parts[i], 4);
    return sid;
}
}  // namespace

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    if (process != GetCurrentProcess()) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!token) return fail(ERROR_NOACCESS, FALSE);  // the kernel cannot write the handle
    if (machine().user.tokenOpenFails) return fail(ERROR_ACCESS_DENIED, FALSE);
    auto object = std::make_shared<TokenObject>();
    object->access = access;
    *token = machine().handles.add(object);
    return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS cls, LPVOID out, DWORD outLength,
                                PDWORD returnLength) {
    auto object = machine().handles.get<TokenObject>(token);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(object->access & TOKEN_QUERY)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!returnLength) return fail(ERROR_NOACCESS, FALSE);
    if (cls != TokenGroups) return fail(ERROR_INVALID_PARAMETER, FALSE);
    auto lock = lockMachine();
    const auto &groups = machine().user.groups;
    std::vector<std::vector<BYTE>> sids;
    for (auto &g : groups) sids.push_back(sidFromText(g.sid));
    size_t header = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * (groups.empty() ? 1 : groups.size());
    size_t needed = header;
    for (auto &s : sids) needed += s.size();
    *returnLength = static_cast<DWORD>(needed);
    if (!out || outLength < needed) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    auto *tg = static_cast<TOKEN_GROUPS *>(out);
    tg->GroupCount = static_cast<DWORD>(groups.size());
    BYTE *cursor = static_cast<BYTE *>(out) + header;
    for (size_t i = 0; i < groups.size(); ++i) {
        std::memcpy(cursor, sids[i].data(), sids[i].size());
        tg->Groups[i].Sid = cursor;
        tg->Groups[i].Attributes = groups[i].attributes;
        cursor += sids[i].size();
    }
    return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                                     DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID *sid) {
    if (!authority || !sid || count > 8) return fail(ERROR_INVALID_PARAMETER, FALSE);
    auto *p = static_cast<BYTE *>(std::calloc(1, 8 + 4 * (count ? count : 1)));
    if (!p) return fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    p[0] = SID_REVISION;
    p[1] = count;
    std::memcpy(p + 2, authority->Value, 6);
    const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    std::memcpy(p + 8, subs, 4 * count);
    *sid = p;
    return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) {
    std::free(sid);
    return nullptr;
}

BOOL WINAPI IsValidSid(PSID sid) { return sid && static_cast<BYTE *>(sid)[0] == SID_REVISION; }

DWORD WINAPI GetLengthSid(PSID sid) { return 8 + 4 * static_cast<BYTE *>(sid)[1]; }

BOOL WINAPI EqualSid(PSID a, PSID b) {
    if (!IsValidSid(a) || !IsValidSid(b)) return fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD la = GetLengthSid(a), lb = GetLengthSid(b);
    SetLastError(ERROR_SUCCESS);
    return la == lb && std::memcmp(a, b, la) == 0;
}

// The descriptor the machine hands back is the checked string itself: the
// machine's files and folders carry no access control to apply it to.
BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR text, DWORD revision,
                                                                 PSECURITY_DESCRIPTOR *descriptor, PULONG size) {
    if (!text || !descriptor) return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (revision != SDDL_REVISION_1) return fail(ERROR_UNKNOWN_REVISION, FALSE);
    std::string sddl = text;
    // Each ACE "(type;flags;rights;object;inherited object;account)" has six
    // fields, and the parts outside ACEs are "O:", "G:", "D:" or "S:".
    int depth = 0, fields = 0;
    for (size_t i = 0; i < sddl.size(); ++i) {
        char c = sddl[i];
        if (c == '(') {
            if (depth++) return fail(ERROR_INVALID_PARAMETER, FALSE);
            fields = 1;
        } else if (c == ')') {
            if (!depth-- || fields != 6) return fail(ERROR_INVALID_PARAMETER, FALSE);
        } else if (c == ';' && depth) {
            ++fields;
        }
    }
    if (depth || sddl.size() < 2 || sddl[1] != ':' || std::string("OGDS").find(sddl[0]) == std::string::npos)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    HLOCAL copy = LocalAlloc(LMEM_FIXED, sddl.size() + 1);
    if (!copy) return FALSE;
    std::memcpy(copy, sddl.c_str(), sddl.size() + 1);
    *descriptor = copy;
    if (size) *size = static_cast<ULONG>(sddl.size() + 1);
    return TRUE;
}
