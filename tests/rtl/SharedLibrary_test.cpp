// A library opened on first use: its functions are bound by name; a missing library or function leaves it
// unusable with a reason instead of failing at the program's start.
#include "rtl/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brv;

TEST(SharedLibraryTest, BindsTheFunctionsOfALibraryByName) {
    TSharedLibrary library("libm.so.6");
    double (*cosine)(double) = nullptr;
    library.Bind(cosine, "cos");
    ASSERT_TRUE(library.Loaded()) << library.Error().toStdString();
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_DOUBLE_EQ(cosine(M_PI), -1.0);
}

TEST(SharedLibraryTest, AMissingLibraryOrFunctionIsReportedNotCalled) {
    TSharedLibrary missing("libno-such-library-here.so.7");
    int (*function)() = nullptr;
    missing.Bind(function, "anything");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(function, nullptr);
    EXPECT_TRUE(missing.Error().contains(QStringLiteral("libno-such-library-here.so.7")))
        << missing.Error().toStdString();

    TSharedLibrary present("libm.so.6");
    double (*cosine)(double) = nullptr;
    present.Bind(function, "no_such_function_in_libm");
    present.Bind(cosine, "cos");
    EXPECT_FALSE(present.Loaded());
    EXPECT_EQ(function, nullptr);
    EXPECT_TRUE(present.Error().contains(QStringLiteral("no_such_function_in_libm")))
        << present.Error().toStdString();
}
