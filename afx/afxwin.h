// The small application framework the library is written on: the
// application object base, an ANSI string and the worker-thread starter.
#pragma once
#include <windows.h>

#include <string>

class CWinApp {
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp &) = delete;
    CWinApp &operator=(const CWinApp &) = delete;

    // The framework's default initialisation and exit steps.
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    LPCSTR m_pszAppName;
};

// The one application object of the module, or null before it is built and
// after it is destroyed.
CWinApp *AfxGetApp();

#define DECLARE_MESSAGE_MAP()
#define BEGIN_MESSAGE_MAP(theClass, baseClass)
#define END_MESSAGE_MAP()

// A worker thread started by AfxBeginThread. The object owns the thread's
// handle and closes it when destroyed; the thread itself runs on.
typedef UINT(__cdecl *AFX_THREADPROC)(LPVOID);

class CWinThread {
public:
    CWinThread(HANDLE thread, DWORD threadId) : m_hThread(thread), m_nThreadID(threadId) {}
    ~CWinThread();
    CWinThread(const CWinThread &) = delete;
    CWinThread &operator=(const CWinThread &) = delete;

    HANDLE m_hThread;
    DWORD m_nThreadID;
};

// Starts procedure(parameter) on a new thread at normal priority with the
// default stack size; null when the thread could not be created. The
// caller owns the object.
CWinThread *AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter);

// An ANSI string with the members the library uses.
class CString {
public:
    CString() = default;
    CString(LPCSTR text) : text_(text ? text : "") {}
    LPCSTR GetString() const { return text_.c_str(); }
    operator LPCSTR() const { return text_.c_str(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    CString &operator=(LPCSTR text) {
        text_ = text ? text : "";
        return *this;
    }
    CString &operator+=(LPCSTR text) {
        text_ += text ? text : "";
        return *this;
    }
    bool operator==(LPCSTR text) const { return text_ == (text ? text : ""); }
    // Formats with the wvsprintfA conventions (at most 1023 characters).
    void Format(LPCSTR format, ...);

private:
    std::string text_;
};
