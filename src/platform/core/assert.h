#pragma once
// TOPKULE_ASSERT(condition, what): an invariant of the engine, checked where the builds with tests
// compile them in (TOPKULE_ASSERTS, on with TOPKULE_TESTS; off in the browser build and in a build
// for players, where the condition is not evaluated). A broken one names itself, its file and line
// on the error stream and aborts: a fault of the program, never a condition to recover from.

#ifndef TOPKULE_ASSERTS
#define TOPKULE_ASSERTS 0
#endif

namespace eng {

[[noreturn]] void assertFailed(const char* condition, const char* what, const char* file, int line);

}  // namespace eng

#if TOPKULE_ASSERTS
#define TOPKULE_ASSERT(condition, what) \
    ((condition) ? static_cast<void>(0) : ::eng::assertFailed(#condition, what, __FILE__, __LINE__))
#else
#define TOPKULE_ASSERT(condition, what) static_cast<void>(sizeof(!(condition)))
#endif
