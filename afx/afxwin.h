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
