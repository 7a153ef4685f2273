// The one registry client of the process: every registry write of the
// library goes through it, with the fall-back to the privileged registry
// service for callers that may not write a key themselves.
#pragma once
#include <windows.h>

class CRegistryClient {
public:
    CRegistryClient(int allowAdvance, int allowProfile, int encryptPasswords, int isAdministrator, int isVistaOrLater);
    ~CRegistryClient();
    CRegistryClient(const CRegistryClient &) = delete;
    CRegistryClient &operator=(const CRegistryClient &) = delete;

    int AllowAdvance() const { return m_nAllowAdvance; }
    int AllowProfile() const { return m_nAllowProfile; }
    int EncryptPasswords() const { return m_nEncryptPasswords; }
    int IsAdministrator() const { return m_nIsAdministrator; }
    int IsVistaOrLater() const { return m_nIsVistaOrLater; }

private:
    LONG m_nConnected = 0;
    LONG m_nAllowAdvance;
    LONG m_nAllowProfile;
    LONG m_nEncryptPasswords;
    LONG m_nIsAdministrator;
    LONG m_nIsVistaOrLater;
};
