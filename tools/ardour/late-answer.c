// Makes Ardour's answers to the plug-in late, as a starved machine does: preloaded into Ardour
// (check-late-answer builds and preloads it), it holds up the first lock the host takes on the
// plug-in's thread for calls into the host ("VST3 host calls") after each time the plug-in's own
// code took one there, so every call the plug-in makes into the host (a dirty mark, a restart)
// stalls at its first lock inside the host. Nothing changes on any other thread.
//   QUORVANE_LATE_ANSWER_MS  the stall in ms, one number or a range picked from per stall
//                            ("280-400"); default 350, past the 250 ms the plug-in waits for an
//                            answer when the host takes its handler back.
//   QUORVANE_LATE_ANSWER_KEEP  1: Ardour's handler objects are destroyed but their memory is never
//                            given back, so no new handler is made where a late answer still reads
//                            (what a crash then looks like without the memory reused).
// Each stall is written to stderr as a line beginning "late-answer: <ms> ms before". Below, it also
// watches for calls of the plug-in's into a handler Ardour has taken back.
//
// The host's locks on that thread are Glib's (Ardour's Glib::Threads::Mutex, signals) or
// pthread's; the plug-in's (std::mutex, JUCE) are pthread's, told apart by the caller's address.
// The interposed lock path allocates nothing and never re-enters itself (dladdr and dlsym may lock).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#define TLS __thread __attribute__ ((tls_model ("initial-exec")))

static const char threadName[] = "VST3 host calls";
static const char moduleName[] = "/Quorvane.so";
static long lowMs = 350, highMs = 350;

enum { unknown, elsewhere, hostCalls };
static TLS int where;             // which thread this is
static TLS int inside;            // in this library already: take the lock plainly
static TLS int armed;             // the plug-in's code took a lock since the last stall
static TLS uintptr_t moduleLow, moduleHigh; // the plug-in's code, found once per such thread
static TLS unsigned seed;

static void named (const char* name)
{
    where = strncmp (name, threadName, sizeof threadName) == 0 ? hostCalls : elsewhere;
    armed = 0;
}

static int foundModule (struct dl_phdr_info* info, size_t size, void* data)
{
    (void) size;
    (void) data;
    const size_t length = strlen (info->dlpi_name), suffix = sizeof moduleName - 1;
    if (length < suffix || strcmp (info->dlpi_name + length - suffix, moduleName) != 0)
        return 0;

    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW (Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD)
            continue;
        const uintptr_t low = info->dlpi_addr + segment->p_vaddr, high = low + segment->p_memsz;
        if (moduleLow == 0 || low < moduleLow)
            moduleLow = low;
        if (high > moduleHigh)
            moduleHigh = high;
    }
    return 1;
}

static long stallMs (void)
{
    if (highMs <= lowMs)
        return lowMs;
    if (seed == 0)
    {
        struct timespec now;
        clock_gettime (CLOCK_MONOTONIC, &now);
        seed = (unsigned) now.tv_nsec | 1u;
    }
    seed = seed * 1103515245u + 12345u;
    return lowMs + (long) ((seed >> 8) % (unsigned long) (highMs - lowMs + 1));
}

// Whether to stall before a lock taken from `caller`; arms on the plug-in's own locks.
static int stallBefore (const void* caller)
{
    if (where == unknown)
    {
        char name[16] = { 0 };
        prctl (PR_GET_NAME, name, 0, 0, 0);
        named (name);
    }
    if (where != hostCalls || inside)
        return 0;

    inside = 1;
    if (moduleHigh == 0)
        dl_iterate_phdr (foundModule, NULL);
    const uintptr_t at = (uintptr_t) caller;
    int stall = 0;
    if (moduleHigh != 0 && at >= moduleLow && at < moduleHigh)
        armed = 1;
    else if (armed)
    {
        armed = 0;
        stall = 1;
        const long ms = stallMs();
        Dl_info info = { 0 };
        dladdr (caller, &info);
        char line[256];
        const int length = snprintf (line, sizeof line, "late-answer: %ld ms before a lock taken in %s (%s)\n", ms,
                                     info.dli_sname ? info.dli_sname : "?", info.dli_fname ? info.dli_fname : "?");
        if (length > 0)
            (void) ! write (2, line, (size_t) length < sizeof line ? (size_t) length : sizeof line - 1);
        struct timespec span = { ms / 1000, (ms % 1000) * 1000000L };
        while (nanosleep (&span, &span) != 0)
            ;
    }
    inside = 0;
    return stall;
}

static void* next (const char* symbol)
{
    const int was = inside;
    inside = 1;
    void* found = dlsym (RTLD_NEXT, symbol);
    inside = was;
    if (found == NULL)
    {
        static const char message[] = "late-answer: a lock function not found\n";
        (void) ! write (2, message, sizeof message - 1);
        abort();
    }
    return found;
}

// One interposed lock: the stall, if any, then the real one (looked up once).
#define LOCK(result, name, type)                                                      \
    result name (type lock)                                                           \
    {                                                                                 \
        static result (*real) (type);                                                 \
        if (real == NULL)                                                             \
            __atomic_store_n (&real, (result (*) (type)) next (#name), __ATOMIC_RELAXED); \
        stallBefore (__builtin_return_address (0));                                  \
        return real (lock);                                                           \
    }

LOCK (int, pthread_mutex_lock, pthread_mutex_t*)
LOCK (int, pthread_mutex_trylock, pthread_mutex_t*)
LOCK (int, pthread_rwlock_rdlock, pthread_rwlock_t*)
LOCK (int, pthread_rwlock_wrlock, pthread_rwlock_t*)
LOCK (void, g_mutex_lock, void*)
LOCK (int, g_mutex_trylock, void*)
LOCK (void, g_rec_mutex_lock, void*)
LOCK (void, g_rw_lock_reader_lock, void*)
LOCK (void, g_rw_lock_writer_lock, void*)

// Threads are named after they begin (the plug-in's is, by JUCE), so the name is followed here.
int pthread_setname_np (pthread_t thread, const char* name)
{
    static int (*real) (pthread_t, const char*);
    if (real == NULL)
        __atomic_store_n (&real, (int (*) (pthread_t, const char*)) next ("pthread_setname_np"), __ATOMIC_RELAXED);
    const int result = real (thread, name);
    if (result == 0 && pthread_equal (thread, pthread_self()))
        named (name);
    return result;
}

static int keep;

__attribute__ ((constructor)) static void configure (void)
{
    const char* kept = getenv ("QUORVANE_LATE_ANSWER_KEEP");
    keep = kept != NULL && strcmp (kept, "1") == 0;
    const char* setting = getenv ("QUORVANE_LATE_ANSWER_MS");
    if (setting == NULL || *setting == '\0')
        return;
    char* end = NULL;
    long low = strtol (setting, &end, 10), high = low;
    if (*end == '-')
        high = strtol (end + 1, &end, 10);
    if (*end != '\0' || low < 0 || high < low)
    {
        static const char message[] = "late-answer: QUORVANE_LATE_ANSWER_MS is a number of ms or a range such as 280-400\n";
        (void) ! write (2, message, sizeof message - 1);
        abort();
    }
    lowMs = low;
    highMs = high;
}

// Whether the plug-in enters Ardour's handler after Ardour took it back: a crash there is ours
// whatever frames it faults in, since Ardour's answer then runs on an object it has freed. Ardour's
// handler is its VST3PI, taken back in its terminate() (setComponentHandler(0)) and freed right
// after; a new one may come at the same address. Each call of the plug-in's into a handler gone so
// is written to stderr as a line beginning "late-answer: taken back:".
static uintptr_t gone[256];
static unsigned goneNext;

static void setGone (const void* handler, int isGone)
{
    const uintptr_t at = (uintptr_t) handler;
    if (isGone)
    {
        __atomic_store_n (&gone[__atomic_fetch_add (&goneNext, 1, __ATOMIC_RELAXED) % 256], at, __ATOMIC_RELEASE);
        return;
    }
    for (int i = 0; i < 256; ++i)
        if (__atomic_load_n (&gone[i], __ATOMIC_ACQUIRE) == at)
            __atomic_store_n (&gone[i], 0, __ATOMIC_RELEASE);
}

static void entering (const char* what, const void* self, uintptr_t offset, const void* caller)
{
    const uintptr_t handler = (uintptr_t) self - offset;
    int isGone = 0;
    for (int i = 0; i < 256 && ! isGone; ++i)
        isGone = __atomic_load_n (&gone[i], __ATOMIC_ACQUIRE) == handler;
    if (! isGone || inside)
        return;

    inside = 1;
    Dl_info info = { 0 };
    dladdr (caller, &info);
    const char* file = info.dli_fname ? info.dli_fname : "";
    const size_t length = strlen (file), suffix = sizeof moduleName - 1;
    if (length >= suffix && strcmp (file + length - suffix, moduleName) == 0)
    {
        char name[16] = { 0 }, line[256];
        prctl (PR_GET_NAME, name, 0, 0, 0);
        const int written = snprintf (line, sizeof line, "late-answer: taken back: the plug-in (%s) entered %s of the handler %p on thread \"%s\"\n",
                                      info.dli_sname ? info.dli_sname : "?", what, (void*) handler, name);
        if (written > 0)
            (void) ! write (2, line, (size_t) written < sizeof line ? (size_t) written : sizeof line - 1);
    }
    inside = 0;
}

// The plug-in's calls into a handler that are still inside, one slot each (claimed by CAS, so no
// lock and no allocation on the plug-in's thread). The destructor of a handler with a call inside
// writes "late-answer: freed under a call:", a constructor at such a handler's address writes
// "late-answer: reused:": Ardour's answer is then reading an object it destroyed, whose memory may
// now be another instance's. crash-frames.py reads these slots (quorvaneLateAnswerFlights) to tell
// what the crashing thread was inside.
struct Flight
{
    uintptr_t handler;  // 0: a free slot
    const char* what;   // the function entered
    long thread;        // the kernel's id of the thread that entered
    int freed, reused;  // what Ardour did to the handler while the call was inside
    char name[16];      // that thread's name
    unsigned long call; // which call of the plug-in's this is, counted from 1
    uintptr_t controller; // the handler's controller when the call entered, 0 if not known
};
enum { flights = 64 };
struct Flight quorvaneLateAnswerFlights[flights] __attribute__ ((visibility ("default"), used));
const unsigned long quorvaneLateAnswerFlightSize __attribute__ ((visibility ("default"), used)) = sizeof (struct Flight);
static unsigned noSlot;
static unsigned long calls;

// Where in the handler Ardour keeps its controller: the offset update_shadow_data() reads it from
// before asking it for each parameter (mov disp32(%r13), %rdi; ...; call *0x70(%rax), its
// getParamNormalized), found in Ardour's code once; -1 if that code is not as expected. With it,
// what a late answer reads as its controller can be set against what it was when the call entered.
long quorvaneLateAnswerControllerAt __attribute__ ((visibility ("default"), used)) = -2;

static long controllerAt (void)
{
    long at = __atomic_load_n (&quorvaneLateAnswerControllerAt, __ATOMIC_ACQUIRE);
    if (at != -2)
        return at;
    at = -1;
    const unsigned char* code = dlsym (RTLD_DEFAULT, "_ZN9Steinberg6VST3PI18update_shadow_dataEv");
    for (int i = 0; code != NULL && i < 0x100 && at < 0; ++i)
        if (code[i] == 0x49 && code[i + 1] == 0x8b && code[i + 2] == 0xbd)
            for (int j = i + 7; j < i + 16; ++j)
                if (code[j] == 0xff && code[j + 1] == 0x50 && code[j + 2] == 0x70)
                {
                    int32_t displacement;
                    memcpy (&displacement, code + i + 3, sizeof displacement);
                    at = displacement;
                    break;
                }
    __atomic_store_n (&quorvaneLateAnswerControllerAt, at, __ATOMIC_RELEASE);
    return at;
}

static uintptr_t controllerOf (uintptr_t handler)
{
    const long at = controllerAt();
    return at < 0 ? 0 : __atomic_load_n ((uintptr_t*) (handler + (uintptr_t) at), __ATOMIC_RELAXED);
}

static struct Flight* boarded (const char* what, const void* self, uintptr_t offset, const void* caller)
{
    if (inside)
        return NULL;
    inside = 1;
    Dl_info info = { 0 };
    dladdr (caller, &info);
    const char* file = info.dli_fname ? info.dli_fname : "";
    const size_t length = strlen (file), suffix = sizeof moduleName - 1;
    struct Flight* found = NULL;
    if (length >= suffix && strcmp (file + length - suffix, moduleName) == 0)
    {
        const uintptr_t handler = (uintptr_t) self - offset;
        for (int i = 0; i < flights && found == NULL; ++i)
        {
            uintptr_t expected = 0;
            if (__atomic_compare_exchange_n (&quorvaneLateAnswerFlights[i].handler, &expected, ~(uintptr_t) 0, 0,
                                             __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
                found = &quorvaneLateAnswerFlights[i];
        }
        if (found == NULL)
        {
            if (__atomic_fetch_add (&noSlot, 1, __ATOMIC_RELAXED) == 0)
            {
                static const char message[] = "late-answer: no slot left for a call in flight; some go unwatched\n";
                (void) ! write (2, message, sizeof message - 1);
            }
        }
        else
        {
            // Claimed with an address no handler has, filled in, then published.
            found->call = __atomic_add_fetch (&calls, 1, __ATOMIC_RELAXED);
            found->controller = controllerOf (handler);
            found->what = what;
            found->thread = (long) gettid();
            __atomic_store_n (&found->freed, 0, __ATOMIC_RELAXED);
            __atomic_store_n (&found->reused, 0, __ATOMIC_RELAXED);
            prctl (PR_GET_NAME, found->name, 0, 0, 0);
            __atomic_store_n (&found->handler, handler, __ATOMIC_RELEASE);
        }
    }
    inside = 0;
    return found;
}

static void landed (struct Flight* slot)
{
    if (slot != NULL)
        __atomic_store_n (&slot->handler, 0, __ATOMIC_RELEASE);
}

// Marks and writes every call still inside the handler at `self` (marks only for `freed` 0 or 1).
static void underCall (const void* self, const char* tag, const char* event, int freed)
{
    const uintptr_t handler = (uintptr_t) self;
    const int was = inside;
    inside = 1;
    char name[16] = { 0 };
    prctl (PR_GET_NAME, name, 0, 0, 0);
    for (int i = 0; i < flights; ++i)
    {
        struct Flight* const slot = &quorvaneLateAnswerFlights[i];
        if (__atomic_load_n (&slot->handler, __ATOMIC_ACQUIRE) != handler)
            continue;
        if (freed == 0 || freed == 1)
            __atomic_store_n (freed ? &slot->freed : &slot->reused, 1, __ATOMIC_RELEASE);
        char line[400], now[48] = "";
        if (freed == 2)
            snprintf (now, sizeof now, ", its controller %p", (void*) controllerOf (handler));
        const int written = snprintf (line, sizeof line,
                                      "late-answer: %s: %s %p%s on thread \"%s\" while the plug-in's call %lu, %s from thread %ld \"%s\" (entered with the controller %p), is still inside it\n",
                                      tag, event, (void*) handler, now, name, slot->call, slot->what, slot->thread, slot->name, (void*) slot->controller);
        if (written > 0)
            (void) ! write (2, line, (size_t) written < sizeof line ? (size_t) written : sizeof line - 1);
    }
    inside = was;
}

#define REAL(name, type)                                                   \
    static __typeof__ (type) real;                                         \
    if (real == NULL)                                                      \
        __atomic_store_n (&real, (type) next (#name), __ATOMIC_RELAXED);

void _ZN9Steinberg6VST3PI9terminateEv (void* self)
{
    REAL (_ZN9Steinberg6VST3PI9terminateEv, void (*) (void*))
    real (self);
    setGone (self, 1);
}

// The handler's destructors: the complete one (D1, D2 its alias) and the deleting one (D0, which
// calls D1). Looked at once the outermost returns, when the object is gone (or its memory about to
// be freed by the caller).
static TLS int destroying;
void _ZN9Steinberg6VST3PID1Ev (void* self);
#define UNMADE(name, deleting)                                                                \
    void name (void* self)                                                                    \
    {                                                                                         \
        REAL (name, void (*) (void*))                                                         \
        if (deleting && keep)                                                                 \
        {                                                                                     \
            _ZN9Steinberg6VST3PID1Ev (self); /* destroyed, its memory kept */                 \
            return;                                                                           \
        }                                                                                     \
        if (destroying == 0)                                                                  \
            underCall (self, "destroying under a call", "the destruction begins of the handler", 2); \
        ++destroying;                                                                         \
        real (self);                                                                          \
        if (--destroying == 0)                                                                \
            underCall (self, "freed under a call", "the handler is destroyed at", 1);         \
    }
UNMADE (_ZN9Steinberg6VST3PID0Ev, 1)
UNMADE (_ZN9Steinberg6VST3PID1Ev, 0)
UNMADE (_ZN9Steinberg6VST3PID2Ev, 0)

#define MADE(name)                                              \
    void name (void* self, void* module, void* id)              \
    {                                                           \
        REAL (name, void (*) (void*, void*, void*))             \
        setGone (self, 0);                                      \
        underCall (self, "reused", "a new handler is made at", 0); \
        real (self, module, id);                                \
    }
MADE (_ZN9Steinberg6VST3PIC1EN5boost10shared_ptrIN6ARDOUR16VST3PluginModuleEEENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE)
MADE (_ZN9Steinberg6VST3PIC2EN5boost10shared_ptrIN6ARDOUR16VST3PluginModuleEEENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE)

// One of the handler's functions, entered at the given offset into the object.
#define ENTRY(name, what, offset, result, parameters, arguments)            \
    result name parameters                                                \
    {                                                                     \
        REAL (name, result (*) parameters)                                \
        entering (what, self, offset, __builtin_return_address (0));      \
        return real arguments;                                            \
    }
// The same, for the calls whose answers read the handler at length: while the plug-in's call is
// inside, the handler is marked in flight, so that its destructor and a constructor at its address
// can tell that Ardour's answer is still reading it.
#define FLIGHT(name, what, offset, result, parameters, arguments)                            \
    result name parameters                                                                 \
    {                                                                                      \
        REAL (name, result (*) parameters)                                                 \
        entering (what, self, offset, __builtin_return_address (0));                       \
        struct Flight* const slot = boarded (what, self, offset, __builtin_return_address (0)); \
        const result answer = real arguments;                                              \
        landed (slot);                                                                     \
        return answer;                                                                     \
    }
FLIGHT (_ZN9Steinberg6VST3PI16restartComponentEi, "restartComponent", 0, int, (void* self, int flags), (self, flags))
FLIGHT (_ZN9Steinberg6VST3PI8setDirtyEh, "setDirty", 0, int, (void* self, unsigned char state), (self, state))
FLIGHT (_ZThn8_N9Steinberg6VST3PI8setDirtyEh, "setDirty", 8, int, (void* self, unsigned char state), (self, state))
FLIGHT (_ZN9Steinberg6VST3PI11performEditEjd, "performEdit", 0, int, (void* self, unsigned id, double value), (self, id, value))
FLIGHT (_ZN9Steinberg6VST3PI9beginEditEj, "beginEdit", 0, int, (void* self, unsigned id), (self, id))
FLIGHT (_ZN9Steinberg6VST3PI7endEditEj, "endEdit", 0, int, (void* self, unsigned id), (self, id))
#define COUNTING(thunk, offset)                                                                                            \
    ENTRY (thunk##N9Steinberg6VST3PI6addRefEv, "addRef", offset, unsigned, (void* self), (self))                         \
    ENTRY (thunk##N9Steinberg6VST3PI7releaseEv, "release", offset, unsigned, (void* self), (self))                       \
    ENTRY (thunk##N9Steinberg6VST3PI14queryInterfaceEPKcPPv, "queryInterface", offset, int, (void* self, const char* iid, void** object), (self, iid, object))
COUNTING (_Z, 0)
COUNTING (_ZThn8_, 8)
COUNTING (_ZThn16_, 16)
COUNTING (_ZThn24_, 24)
COUNTING (_ZThn32_, 32)
