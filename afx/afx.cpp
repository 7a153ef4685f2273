#include "afxwin.h"

#include <cstdarg>

namespace {
CWinApp *g_app = nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

CWinApp *AfxGetApp() { return g_app; }

namespace {
struct ThreadStart {
    AFX_THREADPROC procedure;
    LPVOID parameter;
};

DWORD WINAPI RunThread(LPVOID start) {
    ThreadStart copy = *static_cast<ThreadStart *>(start);
    delete static_cast<ThreadStart *>(start);
    return copy.procedure(copy.parameter);
}
}  // namespace

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
}

CWinThread *AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter) {
    if (!procedure) return nullptr;
    auto *start = new ThreadStart{procedure, parameter};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, &id);
    if (!thread) {
        delete start;
        return nullptr;
    }
    return new CWinThread(thread, id);
}

void CString::Format(LPCSTR format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    wvsprintfA(buffer, format, args);
    va_end(args);
    text_ = buffer;
}
