// A structured-exception frame around one call: what a C runtime's __try and
// __except(EXCEPTION_EXECUTE_HANDLER) give, for the few calls that report
// failure by raising an exception (the RPC run time raises one for a fault,
// a refused call or a server that went away during the call).
//
// The frame is platform code: the build picks its one source file from
// platform/seh/.
#pragma once
#include <windows.h>

typedef void (*GuardedCall)(void *context);

// Runs call(context). TRUE when it returned; FALSE when an exception ended
// it, with the exception's code in *exceptionCode: the frames between were
// unwound and the call's work is abandoned where the exception was raised.
BOOL CallInExceptionFrame(GuardedCall call, void *context, DWORD *exceptionCode);
