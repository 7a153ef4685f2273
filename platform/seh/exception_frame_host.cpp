// The host frame: the stand-in raises a structured exception as a C++
// exception carrying its EXCEPTION_RECORD, so the frame is a handler for it.
#include <windows.h>

#include "platform/exception_frame.h"

BOOL CallInExceptionFrame(GuardedCall call, void *context, DWORD *exceptionCode) {
    try {
        call(context);
    } catch (const EXCEPTION_RECORD &record) {
        if (exceptionCode) *exceptionCode = record.ExceptionCode;
        return FALSE;
    }
    return TRUE;
}
