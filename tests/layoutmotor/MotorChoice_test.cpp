// labels: motors
// test-main: gui
// The motor a style names, created and read by the factory, and how the runs of motors "v1" and "OneOne"
// end when they fail or when the motor is destroyed while it runs.
#include "layoutmotor/Assistant.Motor.Factory.h"

#include "MotorRunFixture.h"
#include "layoutmotor/Assistant.Motor.OneOne.h"
#include "layoutmotor/Assistant.Motor.V1.h"

#include <gtest/gtest.h>

#include <atomic>

namespace brv {
namespace {

using motortest::TMotorRunTest;

class MotorChoiceTest : public TMotorRunTest {
protected:
    std::unique_ptr<TCustomAssistant> FromStyle(const QString& AMotor, const QString& AExtra = QString()) {
        return CreateAssistant(Style(AMotor, AExtra), QStringLiteral("/estilos/estilo.xml"));
    }
};

TEST_F(MotorChoiceTest, TheStyleNamesItsMotor) {
    const QString layout = AddLayout(601, QStringLiteral("A"), {1}, {{10, 10, 60, 40}});
    const QString extra = QStringLiteral("<NumberOfPages>24</NumberOfPages>") + LayoutElements({layout});

    auto v1 = FromStyle(QStringLiteral("v1"), extra);
    auto* motorV1 = dynamic_cast<TAssistantv1*>(v1.get());
    ASSERT_NE(motorV1, nullptr);
    EXPECT_EQ(motorV1->Layouts().Count(), 1);
    EXPECT_EQ(motorV1->NumberOfPages(), 24);
    EXPECT_EQ(motorV1->FileName(), QStringLiteral("/estilos/estilo.xml"));

    auto oneOne = FromStyle(QStringLiteral("OneOne"), extra);
    auto* motorOneOne = dynamic_cast<TAssistantOneOne*>(oneOne.get());
    ASSERT_NE(motorOneOne, nullptr);
    EXPECT_EQ(motorOneOne->Layouts().Count(), 1);
    EXPECT_EQ(motorOneOne->Motor(), QStringLiteral("OneOne"));

    // Names are compared with case: these name neither motor.
    for (const char* name : {"V1", "oneone", "One One", ""}) {
        SCOPED_TRACE(name);
        auto other = FromStyle(QString::fromUtf8(name));
        EXPECT_EQ(dynamic_cast<TAssistantv1*>(other.get()), nullptr);
        EXPECT_EQ(dynamic_cast<TAssistantOneOne*>(other.get()), nullptr);
    }
}

const char* const kMotors[] = {"v1", "OneOne"};

// A layout file that cannot be read ends the run; the temporary project is closed and deleted before the
// caller hears of the end.
TEST_F(MotorChoiceTest, AFailedRunDeletesItsTemporaryProject) {
    AddFile(611, QStringLiteral("Layouts\\Falta.lay"));  // listed as installed, but not on disk
    AddProduct(621, {{{1}, {}}});
    for (const char* name : kMotors) {
        SCOPED_TRACE(name);
        auto motor = FromStyle(QString::fromUtf8(name), LayoutElements({QStringLiteral("Layouts\\Falta.lay")}));
        motor->SetProduct(Find<TProduct>(621));
        Frames::TFrameList photos = Photos("L");
        motor->SetFrames(photos);
        QStringList projectsAtEnd{QStringLiteral("-")};
        motor->OnTerminate = [&](TThread*) { projectsAtEnd = TemporaryProjects(); };
        motor->Start();
        motor->WaitFor();
        EXPECT_TRUE(motor->FatalException());
        EXPECT_FALSE(motor->FatalExceptionMessage().isEmpty());
        EXPECT_TRUE(projectsAtEnd.isEmpty());
        EXPECT_EQ(motor->Storage(), nullptr);
        EXPECT_EQ(motor->Album(), nullptr);
    }
}

// Destroying a motor while it runs stops it at its next photo and waits for its end: no handler runs
// from then on, and the temporary project is deleted.
TEST_F(MotorChoiceTest, DestroyingARunningMotorStopsIt) {
    const QString layout = AddLayout(631, QStringLiteral("Seis"), {1},
                                     {{0, 0, 30, 20}, {35, 0, 65, 20}, {70, 0, 100, 20}, {0, 50, 30, 70}, {35, 50, 65, 70}, {70, 50, 100, 70}});
    AddProduct(641, {{{1}, {}}, {{1}, {}}});
    for (const char* name : kMotors) {
        SCOPED_TRACE(name);
        auto motor = FromStyle(QString::fromUtf8(name), LayoutElements({layout}));
        motor->SetProduct(Find<TProduct>(641));
        Frames::TFrameList photos = Photos("LLLLLLLLLLLL");
        motor->SetFrames(photos);
        std::atomic<int> images{0};
        bool terminated = false;
        motor->OnImage = [&](const QString&, int, int) { ++images; };
        motor->OnTerminate = [&](TThread*) { terminated = true; };
        motor->Start();
        ASSERT_TRUE(TThread::WaitWhileSynchronizing([&] { return images >= 1; }, 30000));
        motor.reset();
        const int seen = images;
        TThread::CheckSynchronize(50);
        EXPECT_EQ(images, seen);
        EXPECT_LT(seen, 12);
        EXPECT_FALSE(terminated);
        EXPECT_TRUE(TemporaryProjects().isEmpty());
    }
}

}  // namespace
}  // namespace brv
