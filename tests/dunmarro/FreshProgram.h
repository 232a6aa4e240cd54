// The program set up in a process as it starts, in a fresh home (no settings, no projects) whose settings
// name no service hosts, so that the start-up asks no server and the demo catalogue serves. A GoogleTest
// environment: the tests of the process run between its SetUp and TearDown.
#pragma once

#include "UserEnvironment.h"
#include "app/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace brv {

class TFreshProgram : public ::testing::Environment {
public:
    void SetUp() override {
        Home = std::make_unique<TUserEnvironment>();
        QDir().mkpath(QFileInfo(Home->UserSettings()).absolutePath());
        QFile settings(Home->UserSettings());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Services]\nWebServiceURL=\nRetailURL=\nRestURL=\n");
        settings.close();
        ASSERT_TRUE(SetUpProgram({QCoreApplication::applicationFilePath()}));
    }
    void TearDown() override {
        TearDownProgram();
        Home.reset();
    }
    static inline std::unique_ptr<TUserEnvironment> Home;
};

}  // namespace brv
