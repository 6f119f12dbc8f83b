/*
 * Preloaded into the sample player of the ThreadSanitizer tree only (see
 * sample_run.sanitizer_environment): lets a thread of the Mono runtime that
 * waits for one of the runtime's own locks take its collector's suspend
 * signal while it waits.
 *
 * The collector stops the world by signalling every registered thread and
 * waiting until each has answered from its signal handler, while it holds
 * its allocation lock. A registered thread that wants that lock meanwhile
 * (the finalizer thread, or any thread allocating managed memory) sleeps in
 * pthread_mutex_lock. Without the sanitizer the kernel runs the handler
 * inside that sleep; the sanitizer, however, defers a signal that arrives
 * outside one of its blocking calls until the thread's next interceptor, and
 * its pthread_mutex_lock is not one: the handler never runs, the collector
 * waits for the answer forever and the player hangs.
 *
 * Here pthread_mutex_lock called from the Mono runtime's own code tries the
 * lock and, while it is taken, sleeps in nanosleep, which the sanitizer
 * treats as blocking, so the deferred signal is handled. Every other caller
 * (the engine, every other library) goes straight on to the sanitizer's
 * interceptor as before, with its own return address: its lock-order checks,
 * its reports and their stacks stay as they were. The runtime's locks are
 * still seen as locks (a try-lock that succeeds), so the order the engine's
 * memory gets through them stays visible too.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

/* The sanitizer runtime's own entry points (libtsan exports them). A child
 * process without the sanitizer inherits the preload: there the next
 * definition, the C library's, takes every call. */
extern int __interceptor_pthread_mutex_lock(pthread_mutex_t* mutex) __attribute__((weak));
extern int __interceptor_pthread_mutex_trylock(pthread_mutex_t* mutex) __attribute__((weak));
static int (*g_lock)(pthread_mutex_t*) = __interceptor_pthread_mutex_lock;

/* The Mono runtime's code: its executable segments, found once at load; and
 * its collector's allocation lock, which a call may reach with a return
 * address outside the runtime (a function of the runtime that ends in a jump
 * to pthread_mutex_lock returns straight to its own caller). */
#define MAX_RANGES 4
static uintptr_t g_begin[MAX_RANGES];
static uintptr_t g_end[MAX_RANGES];
static int g_ranges;
static pthread_mutex_t* g_allocation_lock;

static int find_runtime(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    if (info->dlpi_name == NULL || strstr(info->dlpi_name, "libmonoboehm") == NULL)
        return 0;
    for (int i = 0; i < info->dlpi_phnum && g_ranges < MAX_RANGES; ++i)
    {
        const ElfW(Phdr)* header = &info->dlpi_phdr[i];
        if (header->p_type == PT_LOAD && (header->p_flags & PF_X))
        {
            g_begin[g_ranges] = info->dlpi_addr + header->p_vaddr;
            g_end[g_ranges] = g_begin[g_ranges] + header->p_memsz;
            ++g_ranges;
        }
    }
    return 1;
}

__attribute__((constructor)) static void find_runtime_code(void)
{
    if (__interceptor_pthread_mutex_trylock == NULL)
        return;
    dl_iterate_phdr(find_runtime, NULL);
    if (g_ranges > 0)
        g_allocation_lock = (pthread_mutex_t*)dlsym(RTLD_DEFAULT, "GC_allocate_ml");
}

static int next_lock(pthread_mutex_t* mutex)
{
    g_lock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
    return g_lock(mutex);
}

static int called_from_runtime(uintptr_t caller)
{
    for (int i = 0; i < g_ranges; ++i)
    {
        if (caller >= g_begin[i] && caller < g_end[i])
            return 1;
    }
    return 0;
}

__attribute__((noinline)) static int wait_for_runtime_lock(pthread_mutex_t* mutex)
{
    long pause = 20000; /* nanoseconds, doubling to 1 ms */
    for (;;)
    {
        int result = __interceptor_pthread_mutex_trylock(mutex);
        if (result != EBUSY)
            return result;
        struct timespec delay = {0, pause};
        nanosleep(&delay, NULL);
        if (pause < 1000000)
            pause *= 2;
    }
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (called_from_runtime((uintptr_t)__builtin_return_address(0)) || mutex == g_allocation_lock)
        return wait_for_runtime_lock(mutex);
    if (g_lock == NULL)
        return next_lock(mutex);
    return g_lock(mutex);
}
