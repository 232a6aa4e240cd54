// Failed assertions: their message names the source file and line, and only a fault of the program (not a
// check of outside input) reaches the assertion hook.
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

int gHookCalls = 0;

TEST(Assertions, OnlyAssertReachesTheHook) {
    gHookCalls = 0;
    const TAssertionHook previous = SetAssertionHook([](const EAssertionFailed&) { ++gHookCalls; });
    try {
        AssertInput(false, QStringLiteral("bad width"));
        FAIL() << "AssertInput did not raise";
    } catch (const EAssertionFailed& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("bad width (")));
        EXPECT_EQ(gHookCalls, 0);
    }
    EXPECT_THROW(Assert(false), EAssertionFailed);
    EXPECT_EQ(gHookCalls, 1);
    AssertInput(true, QStringLiteral("never"));
    Assert(true);
    EXPECT_EQ(gHookCalls, 1);
    SetAssertionHook(previous);
}

TEST(Assertions, MessageNamesTheFileFromTheSourceRoot) {
    try {
        RaiseAssertion(QString(), "/home/build/brevane/src/core/Helpers.cpp", 42);
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.FileName(), QStringLiteral("src/core/Helpers.cpp"));
        EXPECT_EQ(e.Line(), 42);
        EXPECT_EQ(e.Message(), QStringLiteral("Assertion failed (src/core/Helpers.cpp, line 42)"));
    }
}

}  // namespace
}  // namespace brv
