// The program's colour variables over a temporary install folder with the program's profiles, and the
// default colour settings, for the lifetime of a test.
#pragma once

#include <gtest/gtest.h>

#include "cmm/CmmTestUtil.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"

namespace brv {

class TColourVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOldInstallFolder = InstallFolder;
        InstallFolder = FFolder.Path();
        ColorManagement = true;
        ColorIntent = 1;
        ColorFlags = 10;
        CreateColorVariables();
    }
    void TearDown() override {
        FreeColorVariables();
        InstallFolder = FOldInstallFolder;
        ColorManagement = true;
    }

    cmmtest::TProfilesFolder FFolder;
    QString FOldInstallFolder;
};

}  // namespace brv
