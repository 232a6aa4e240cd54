// The test peers are Python programs started by the test process. A test that kills its own child (a
// process that started peers of its own) must not leave those peers running for their whole lifetime: they
// hold the test's output open, and the test runner waits for them.
#pragma once

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>

namespace brv {

// The peer of AProcess is killed as soon as the thread that starts it ends: the peers are started from the
// test's main thread, so it goes with the test process, killed or not.
inline void EndsWithItsParent(QProcess& AProcess) {
    AProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

}  // namespace brv
