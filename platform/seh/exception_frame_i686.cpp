// The 32-bit x86 frame: an exception registration record pushed on the
// thread's chain at FS:[0]. When an exception reaches it, its handler records
// the code, has RtlUnwind run the handlers of the frames registered after it
// and jumps back to the call site, which then takes its record off the chain.
// The handler and the call run on the same stack, so the jump returns into a
// frame that still exists, as a C runtime's __except does.
#include <windows.h>

#include "platform/exception_frame.h"

namespace {

// Starts with the two fields of an exception registration record.
struct GuardFrame {
    GuardFrame *next;
    void *handler;
    DWORD code;
    void *resume[5];  // __builtin_setjmp's buffer
};

GuardFrame *ChainHead() {
    GuardFrame *head;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetChainHead(GuardFrame *head) { __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory"); }

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD *record, void *establisherFrame, CONTEXT *,
                                                      void *) {
    // Called again while unwinding: nothing of ours to clean up.
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    GuardFrame *frame = static_cast<GuardFrame *>(establisherFrame);
    frame->code = record->ExceptionCode;
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(frame->resume, 1);
}

}  // namespace

BOOL CallInExceptionFrame(GuardedCall call, void *context, DWORD *exceptionCode) {
    GuardFrame frame;
    volatile BOOL returned = FALSE;
    frame.handler = reinterpret_cast<void *>(&GuardHandler);
    frame.code = 0;
    frame.next = ChainHead();
    SetChainHead(&frame);
    if (__builtin_setjmp(frame.resume) == 0) {
        call(context);
        returned = TRUE;
    }
    SetChainHead(frame.next);
    if (!returned && exceptionCode) *exceptionCode = frame.code;
    return returned;
}
