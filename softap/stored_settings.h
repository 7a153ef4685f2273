// The access point's own stored settings besides the configuration record,
// which the utility reads and writes one at a time (the operations are
// members of SoftAP, softap/stored_settings.cpp):
//
//   value                  where                         type
//   "AccessControlPolicy"  written to ApDefault, then    REG_SZ, decimal text
//                          the driver key; read from     without terminator
//                          the driver key
//   "AccessControlList"    likewise                      REG_MULTI_SZ, the
//                                                        caller's bytes as given
//   "BACapability"         driver key                    REG_DWORD
//   "TGnWifiTest"          driver key, only read         REG_SZ
//
// The driver learns the access-control list through its own request
// (Set80211ACL); storing it here does not change the running driver.
//
// Every read goes into a zero-filled buffer one byte larger than the read,
// so a stored text without terminator still ends where its data ends. A
// reader that finds nothing leaves the caller's buffer as it was and says
// so with 0; a writer says 1 only when every copy of the value was stored.
#pragma once
#include <windows.h>

// The access-control list as stored and read back: a multi-string of at
// most this many bytes. A longer list could never be read back, so it is
// not stored.
constexpr DWORD kAccessListBytes = 1024;
// The longest policy text a writer produces ("-2147483648"); a stored
// policy text longer than this is not a policy and is not handed out.
constexpr DWORD kAccessPolicyTextMax = 11;
// Hexadecimal digits of a MAC address text once its hyphens are removed.
constexpr DWORD kMacTextDigits = 12;
constexpr DWORD kMacAddressBytes = 6;
