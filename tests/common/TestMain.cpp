// The main of every test program: a Qt application object exists, so that code which posts to the
// main thread or paints offscreen finds what the program has at run time. The main thread is the
// one that runs the tests.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

#ifdef BRV_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // What the code under test keeps in the user's cache (the stores' header indexes) stays in the run's
    // own folder.
    QTemporaryDir cache;
    ::setenv("XDG_CACHE_HOME", cache.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
