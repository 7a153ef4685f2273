// Small pure conversions shared by the settings code and the exported
// functions: channel and frequency, hexadecimal text and bytes, signal
// strength and quality. The WPA passphrase mapping is in pbkdf2_sha1.h.
//
// Every function that writes caller memory is given its size and writes
// nothing past it.
#pragma once
#include <windows.h>

// Frequencies in kHz (2,412,000 for channel 1); both compared as unsigned.
// Anything at or below 5,000,000 kHz that is not channel 1 to 13 of the
// 2.4 GHz band (also below channel 1) gives 14.
DWORD FrequencyToChannel(DWORD frequencyKHz);
DWORD ChannelToFrequency(DWORD channel);

// Pairs of characters from the start, each read with strtol in base 16 and
// kept to its low 8 bits; an odd last character is ignored. Writes at most
// outSize bytes and returns the number written: the text's length / 2, or
// outSize when that is smaller.
LONG HexStrToBytes(LPCSTR text, BYTE *out, DWORD outSize);
// 0 to 15 for a hexadecimal digit of either case, 255 for anything else.
BYTE HexDigitValue(CHAR c);
// True when each of the first count characters is a hexadecimal digit: the
// test a 64-character WPA key must pass to be a 32-byte key in hexadecimal.
bool AllHexDigits(const CHAR *text, DWORD count);
// Byte i = 16 * digit(2i) + digit(2i + 1), kept to 8 bits, for i below
// count (the size of out); no validation. A text shorter than 2 * count is
// not read past its end: the missing characters count as non-digits.
void HexToBytes(LPCSTR text, BYTE *out, DWORD count);
// Writes each byte of the text as two upper-case hexadecimal digits from the
// start of out and terminates it. 0; -1 for an empty text; -2 (out left
// as it was) when outSize is below 2 * length + 1.
LONG AsciiToHexText(LPSTR out, DWORD outSize, LPCSTR text);
// RSSI in dBm to a quality of 0 to 100.
LONG RssiToQuality(LONG rssi);
