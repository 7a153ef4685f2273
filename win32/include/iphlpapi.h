// Host stand-in for <iphlpapi.h>: the IP helper functions the library uses.
#pragma once
#include "windef.h"
#include "iptypes.h"

// The IPv4 adapters as a linked list in the caller's buffer. With a buffer
// that is null or smaller than *SizePointer says is needed:
// ERROR_BUFFER_OVERFLOW and the size needed in *SizePointer. ERROR_NO_DATA
// when there is no adapter, ERROR_INVALID_PARAMETER for a null size.
DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer);
