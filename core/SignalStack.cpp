#include "core/SignalStack.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstddef>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The crash report's handler keeps its buffers outside the stack; this is
// room to spare for its calls.
constexpr std::size_t kStackSize = 256 * 1024;

// The stack this thread was given here; taken back when the thread ends,
// after everything the thread ran, its finishing steps included.
class ThreadSignalStack
{
public:
    ~ThreadSignalStack()
    {
        if (!m_mapping)
            return;
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        ::sigaltstack(&disable, nullptr);
        ::munmap(m_mapping, m_mappingSize);
    }

    bool install()
    {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t size = (kStackSize + page - 1) / page * page;
        void *mapping = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return false;
        // The stack grows down: its guard page is the lowest.
        ::mprotect(mapping, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char *>(mapping) + page;
        stack.ss_size = size;
        stack.ss_flags = 0;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(mapping, size + page);
            return false;
        }
        m_mapping = mapping;
        m_mappingSize = size + page;
        return true;
    }

private:
    void *m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
};

thread_local ThreadSignalStack t_stack;

} // namespace

bool hasSignalStack(unsigned long *size)
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE))
        return false;
    if (size)
        *size = static_cast<unsigned long>(current.ss_size);
    return true;
}

bool installSignalStack()
{
    if (hasSignalStack())
        return true;
    return t_stack.install();
}

#else

bool hasSignalStack(unsigned long *size)
{
    Q_UNUSED(size)
    return false;
}

bool installSignalStack()
{
    return false;
}

#endif
