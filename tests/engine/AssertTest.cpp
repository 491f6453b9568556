// The sanitizer builds keep assertions live, so a broken invariant stops a test there
// instead of running on in a state the code never meant to reach.
#include <cassert>
#include <gtest/gtest.h>

TEST(Build, AssertionsAbortInSanitizerBuilds) {
#ifdef NDEBUG
#ifdef BEATROLL_SANITIZED
    FAIL() << "NDEBUG is set in a sanitizer build: every assert there is dead";
#else
    GTEST_SKIP() << "assertions are compiled out of this build";
#endif
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(assert(false && "a checked invariant"), "a checked invariant");
#endif
}
