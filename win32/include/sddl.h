// Host stand-in: security descriptors from their string form (<sddl.h>).
#pragma once
#include "windef.h"
#include "winnt.h"

#define SDDL_REVISION_1 1

typedef PVOID PSECURITY_DESCRIPTOR;

BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR StringSecurityDescriptor,
                                                                 DWORD StringSDRevision,
                                                                 PSECURITY_DESCRIPTOR *SecurityDescriptor,
                                                                 PULONG SecurityDescriptorSize);
