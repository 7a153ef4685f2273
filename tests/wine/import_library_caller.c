/* A caller built as Microsoft's tools build one (clang for the MSVC target,
 * lld-link), linked with Korvane.lib alone: no C runtime, no mingw-w64 import
 * library. It exits 0 when the imports resolved by name and answer. */
__declspec(dllimport) long __cdecl KOVA_GetWinOS(void);
__declspec(dllimport) long __cdecl KOVA_FrequencyToChannel(unsigned long frequency);
__declspec(dllimport) long __cdecl KOVA_ChannelToFrequency(unsigned long channel);

int mainCRTStartup(void) {
    if (KOVA_FrequencyToChannel(2437000) != 6) return 1;
    if (KOVA_ChannelToFrequency(11) != 2462000) return 2;
    if (KOVA_GetWinOS() <= 0) return 3;
    return 0;
}
