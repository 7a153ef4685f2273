// Moving one profile between the adapter's profile files and a ProfileData
// record, key by key: which keys are carried, in which order, how each value
// is converted, which fields get a default when their key is absent, and
// which keys only a switch key lets through. The profile manager's
// ReadProfileData, SaveProfile and GetCurProfile are these operations on its
// store.
//
// Everything below the key level (file names, scrambling, the hexadecimal
// SSID, the blob file) is the store's.
#pragma once
#include <windows.h>

#include <string>

#include "nativewifi/profile_data.h"
#include "nativewifi/profile_ini.h"

// The adapter's name without its first four characters: the base name of
// its files; "" for a name of four characters or fewer.
std::string AdapterBaseName(LPCSTR adapterName);

// Loads section sectionName of the adapter's profile file into a record its
// caller has zeroed; a field whose key is absent keeps its value, apart from
// the defaults (NetworkType 1, CipherMode 1, FragThresh 2346). A value that
// does not fit its field is skipped with a log line. 1; 0 with the record
// untouched when the name cannot be a profile's section. blobFile, when
// given, is the profile blob file's text as the store read it (for loading
// many records from one read of it).
int LoadProfileRecord(const CNativeWiFiProfIni &store, ProfileData *profile, LPCSTR sectionName,
                      LPCSTR adapterName, const std::string *blobFile = nullptr);

// Replaces section oldName (and its blob) by the record, stored under its
// ProfileName. TRUE when the section was written; FALSE, with the files left
// as they were, for a record or name that cannot be stored and when a write
// fails.
BOOL SaveProfileRecord(CNativeWiFiProfIni &store, LPCSTR oldName, const ProfileData *profile, LPCSTR adapterName);

// "CurProfile" of section "Config" of the station file: 1 with nameOut set,
// 0 with nameOut untouched when it is absent or empty.
int ReadCurrentProfileName(const CNativeWiFiProfIni &store, std::string &nameOut, LPCSTR adapterName);
