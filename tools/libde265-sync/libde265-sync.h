/* Force-included into every source of libde265's Windows build
   (tools/libde265): the decoder's mutexes, and the semaphores and events
   its condition variables are made of, become objects of this process
   built on SRWLOCK and CONDITION_VARIABLE instead of kernel objects.

   The decoder creates a mutex and a condition for every coding block of a
   picture and takes them for every block it finishes. Kernel objects make
   each of those calls a round trip to Wine's server, which answers one
   process thread at a time: a dozen pictures decoded at once then wait on
   it in turn. Slim locks and condition variables wait in user space (a
   futex under Wine), so decoders on different cores no longer meet.

   The handles made here carry bit 62, which neither a kernel handle (a
   small number) nor a pseudo handle (bit 63 set) has on 64-bit Windows;
   every other handle goes to the system's own function unchanged (a
   thread's handle, joined and closed through the same names). The
   functions are static inline so that the library's sources need no new
   file: an object made in one source is used in another through the same
   layout. */
#ifndef VANTORO_LIBDE265_SYNC_H
#define VANTORO_LIBDE265_SYNC_H

#ifndef _WIN64
#error "the handles of libde265-sync.h need 64-bit pointers"
#endif

#ifndef NOMINMAX
#define NOMINMAX 1
#endif
#include <windows.h>

enum { kVantoroSyncMutex = 1, kVantoroSyncSemaphore, kVantoroSyncEvent };

typedef struct VantoroSyncObject {
  int kind;
  SRWLOCK guard;
  CONDITION_VARIABLE changed;
  /* A mutex: how many times its owner holds it (0: free). A semaphore: its
     count. An event: 1 when signalled. */
  LONG count;
  LONG maximum; /* a semaphore's */
  DWORD owner;  /* a mutex's thread */
  BOOL manual;  /* an event that stays signalled until reset */
} VantoroSyncObject;

#define VANTORO_SYNC_TAG ((ULONG_PTR)1 << 62)

static inline VantoroSyncObject* VantoroSyncOf(HANDLE handle) {
  const ULONG_PTR value = (ULONG_PTR)handle;
  return (value >> 62) == 1 ? (VantoroSyncObject*)(value & ~VANTORO_SYNC_TAG) : NULL;
}

static inline HANDLE VantoroSyncMake(int kind, LONG count, LONG maximum, DWORD owner, BOOL manual) {
  VantoroSyncObject* object =
      (VantoroSyncObject*)HeapAlloc(GetProcessHeap(), 0, sizeof(VantoroSyncObject));
  if (!object) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  object->kind = kind;
  InitializeSRWLock(&object->guard);
  InitializeConditionVariable(&object->changed);
  object->count = count;
  object->maximum = maximum;
  object->owner = owner;
  object->manual = manual;
  return (HANDLE)((ULONG_PTR)object | VANTORO_SYNC_TAG);
}

/* The library makes only unnamed objects; a named one is the system's. */
static inline HANDLE VantoroCreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCSTR name) {
  if (name || security) return CreateMutexA(security, owned, name);
  return VantoroSyncMake(kVantoroSyncMutex, owned ? 1 : 0, 0, owned ? GetCurrentThreadId() : 0,
                         FALSE);
}

static inline HANDLE VantoroCreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initial,
                                             LONG maximum, LPCSTR name) {
  if (name || security) return CreateSemaphoreA(security, initial, maximum, name);
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  return VantoroSyncMake(kVantoroSyncSemaphore, initial, maximum, 0, FALSE);
}

static inline HANDLE VantoroCreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manual,
                                         BOOL signalled, LPCSTR name) {
  if (name || security) return CreateEventA(security, manual, signalled, name);
  return VantoroSyncMake(kVantoroSyncEvent, signalled ? 1 : 0, 0, 0, manual);
}

/* Takes the object (the mutex, one unit of the semaphore, the event) when
   it is free within the time given. */
static inline DWORD VantoroSyncWait(VantoroSyncObject* object, DWORD milliseconds) {
  const DWORD self = GetCurrentThreadId();
  const ULONGLONG start = GetTickCount64();
  DWORD result = WAIT_OBJECT_0;
  AcquireSRWLockExclusive(&object->guard);
  for (;;) {
    if (object->kind == kVantoroSyncMutex) {
      if (object->count == 0 || object->owner == self) {
        object->owner = self;
        ++object->count;
        break;
      }
    } else if (object->count > 0) {
      if (object->kind == kVantoroSyncSemaphore || !object->manual) --object->count;
      break;
    }
    DWORD left = INFINITE;
    if (milliseconds != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= milliseconds) {
        result = WAIT_TIMEOUT;
        break;
      }
      left = (DWORD)(milliseconds - spent);
    }
    SleepConditionVariableSRW(&object->changed, &object->guard, left, 0);
  }
  ReleaseSRWLockExclusive(&object->guard);
  return result;
}

static inline BOOL VantoroSyncReleaseMutex(VantoroSyncObject* object) {
  BOOL released = FALSE, freed = FALSE;
  AcquireSRWLockExclusive(&object->guard);
  if (object->kind == kVantoroSyncMutex && object->count > 0 &&
      object->owner == GetCurrentThreadId()) {
    released = TRUE;
    if (--object->count == 0) {
      object->owner = 0;
      freed = TRUE;
    }
  }
  ReleaseSRWLockExclusive(&object->guard);
  if (!released) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (freed) WakeConditionVariable(&object->changed);
  return TRUE;
}

static inline BOOL VantoroSyncReleaseSemaphore(VantoroSyncObject* object, LONG release,
                                               LPLONG previous) {
  BOOL done = FALSE;
  AcquireSRWLockExclusive(&object->guard);
  if (object->kind == kVantoroSyncSemaphore && release > 0 &&
      release <= object->maximum - object->count) {
    if (previous) *previous = object->count;
    object->count += release;
    done = TRUE;
  }
  ReleaseSRWLockExclusive(&object->guard);
  if (!done) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (release == 1)
    WakeConditionVariable(&object->changed);
  else
    WakeAllConditionVariable(&object->changed);
  return TRUE;
}

static inline BOOL VantoroSyncSetEvent(VantoroSyncObject* object) {
  if (object->kind != kVantoroSyncEvent) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  AcquireSRWLockExclusive(&object->guard);
  object->count = 1;
  ReleaseSRWLockExclusive(&object->guard);
  WakeAllConditionVariable(&object->changed);
  return TRUE;
}

static inline DWORD VantoroWaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  VantoroSyncObject* object = VantoroSyncOf(handle);
  return object ? VantoroSyncWait(object, milliseconds) : WaitForSingleObject(handle, milliseconds);
}

static inline BOOL VantoroReleaseMutex(HANDLE handle) {
  VantoroSyncObject* object = VantoroSyncOf(handle);
  return object ? VantoroSyncReleaseMutex(object) : ReleaseMutex(handle);
}

static inline BOOL VantoroReleaseSemaphore(HANDLE handle, LONG release, LPLONG previous) {
  VantoroSyncObject* object = VantoroSyncOf(handle);
  return object ? VantoroSyncReleaseSemaphore(object, release, previous)
                : ReleaseSemaphore(handle, release, previous);
}

static inline BOOL VantoroSetEvent(HANDLE handle) {
  VantoroSyncObject* object = VantoroSyncOf(handle);
  return object ? VantoroSyncSetEvent(object) : SetEvent(handle);
}

/* Releases the first object, then waits for the second. Not one step as
   the system's: the library waits on a counting semaphore or an event
   that stays set, so a release in between is not lost. */
static inline DWORD VantoroSignalObjectAndWait(HANDLE signal, HANDLE wait, DWORD milliseconds,
                                               BOOL alertable) {
  VantoroSyncObject* object = VantoroSyncOf(signal);
  VantoroSyncObject* waited = VantoroSyncOf(wait);
  if (!object && !waited) return SignalObjectAndWait(signal, wait, milliseconds, alertable);
  if (!object || !waited) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  BOOL signalled = FALSE;
  switch (object->kind) {
    case kVantoroSyncMutex:
      signalled = VantoroSyncReleaseMutex(object);
      break;
    case kVantoroSyncSemaphore:
      signalled = VantoroSyncReleaseSemaphore(object, 1, NULL);
      break;
    default:
      signalled = VantoroSyncSetEvent(object);
      break;
  }
  return signalled ? VantoroSyncWait(waited, milliseconds) : WAIT_FAILED;
}

static inline BOOL VantoroCloseHandle(HANDLE handle) {
  VantoroSyncObject* object = VantoroSyncOf(handle);
  return object ? HeapFree(GetProcessHeap(), 0, object) : CloseHandle(handle);
}

#undef CreateMutex
#undef CreateSemaphore
#undef CreateEvent
#define CreateMutex VantoroCreateMutexA
#define CreateMutexA VantoroCreateMutexA
#define CreateSemaphore VantoroCreateSemaphoreA
#define CreateSemaphoreA VantoroCreateSemaphoreA
#define CreateEvent VantoroCreateEventA
#define CreateEventA VantoroCreateEventA
#define WaitForSingleObject VantoroWaitForSingleObject
#define ReleaseMutex VantoroReleaseMutex
#define ReleaseSemaphore VantoroReleaseSemaphore
#define SetEvent VantoroSetEvent
#define SignalObjectAndWait VantoroSignalObjectAndWait
#define CloseHandle VantoroCloseHandle

#endif
