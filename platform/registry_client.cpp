#include "registry_client.h"

CRegistryClient::CRegistryClient(int allowAdvance, int allowProfile, int encryptPasswords, int isAdministrator,
                                 int isVistaOrLater)
    : m_nAllowAdvance(allowAdvance),
      m_nAllowProfile(allowProfile),
      m_nEncryptPasswords(encryptPasswords),
      m_nIsAdministrator(isAdministrator),
      m_nIsVistaOrLater(isVistaOrLater) {}

CRegistryClient::~CRegistryClient() = default;
