#pragma once

#include <cstddef>

namespace fenwa::test
{
// Counts heap allocations made by the current thread while an instance is alive,
// so a test can show that audio-thread code allocates nothing.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    std::size_t count() const;

private:
    std::size_t startCount;
};
} // namespace fenwa::test
