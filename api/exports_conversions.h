// The conversion exports (no guard). KOVA_IPDataToStr's text holds 16 bytes.
#pragma once
#include <windows.h>

#include "api/exports.h"

KOVA_EXPORT LONG KOVA_FrequencyToChannel(DWORD frequencyKHz);
KOVA_EXPORT LONG KOVA_ChannelToFrequency(DWORD channel);
KOVA_EXPORT LONG KOVA_StrToIPData(LPCSTR text, BYTE *address);
KOVA_EXPORT LONG KOVA_IPDataToStr(const BYTE *address, LPSTR text);
