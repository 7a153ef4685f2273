// Host stand-in for the client stubs generated from
// platform/KorvaneRegistry.idl: the same declarations; win32/src/rpc.cpp
// carries each call to the simulated machine's registry service.
#pragma once
#include "rpc.h"

extern "C" {
extern handle_t hKorvaneRegistryBinding;

void RegSrvProc0(char *text);
void RegSrvGetStatus(LONG *state);
void RegSrvProc2(handle_t binding);
void RegSrvProc3(char *text1, char *text2, LONG value1, char *text3, LONG value2, LONG value3);
void RegSrvProc4(char *text, LONG value);
void RegSrvProc5(char *text1, char *text2);
void RegSrvProc6(char *text1, char *text2);
void RegSrvProc7(char *text1, char *text2);
void RegSrvProc8(char *text, LONG value);
void RegSrvExecute(LONG length, unsigned char *buffer);
}
