// The application object: built when the library is loaded, destroyed when
// it is unloaded.
#pragma once
#include "afx/afxwin.h"

class CKorvaneApp : public CWinApp {
public:
    CKorvaneApp();
    ~CKorvaneApp() override;

    DECLARE_MESSAGE_MAP()
};
