// A library preloaded (LD_PRELOAD) into a process under test to make the
// moment a thread cannot be started the moment memory runs out. Once armed
// by orvidan_fault_arm(), the next thread the process tries to start fails
// (pthread_create gives EAGAIN, as when a thread's stack cannot be had), and
// from then on every block of 1 MiB or more fails, and so does every block
// the dynamic loader asks for, which is where a thread's thread-local data
// for a library loaded at run time comes from. orvidan_fault_disarm() ends
// both. The allocations go on to the C library's own allocator.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);

namespace {

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<bool> gArmed{false};  // the next thread start fails
std::atomic<bool> gShort{false};  // memory has run out
CreateThread gCreateThread = nullptr;
std::uintptr_t gLoaderStart = 0;  // the dynamic loader's code
std::uintptr_t gLoaderEnd = 0;

int findLoader(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "/ld-linux") == nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    gLoaderStart = info->dlpi_addr + segment.p_vaddr;
    gLoaderEnd = gLoaderStart + segment.p_memsz;
  }
  return 1;
}

__attribute__((constructor)) void findOriginals() {
  gCreateThread = reinterpret_cast<CreateThread>(::dlsym(RTLD_NEXT, "pthread_create"));
  ::dl_iterate_phdr(findLoader, nullptr);
}

bool refused(std::size_t size, const void* caller) {
  if (!gShort.load(std::memory_order_relaxed)) return false;
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  return size >= (std::size_t{1} << 20) || (at >= gLoaderStart && at < gLoaderEnd);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void orvidan_fault_arm() { gArmed = true; }

__attribute__((visibility("default"))) void orvidan_fault_disarm() {
  gArmed = false;
  gShort = false;
}

__attribute__((visibility("default"))) void* malloc(std::size_t size) {
  if (refused(size, __builtin_return_address(0))) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* aligned_alloc(std::size_t alignment,
                                                           std::size_t size) {
  if (refused(size, __builtin_return_address(0))) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                          const pthread_attr_t* attributes,
                                                          void* (*run)(void*), void* argument) {
  if (gArmed.exchange(false)) {
    gShort = true;
    return EAGAIN;
  }
  return gCreateThread(thread, attributes, run, argument);
}

}  // extern "C"
