// labels: desktop startup
// The desktop seams: which addresses the shell may open, the removable volumes of a mount table, and the
// online state that tests replace.
#include "platform/desktop/Desktop.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace brv {
namespace {

TEST(ShellTest, OnlyWebAndLocalFileAddressesOpen) {
    const std::pair<const char*, bool> cases[] = {
        {"https://www.brevane.example/ayuda", true},
        {"http://127.0.0.1:8080/x", true},
        {"file:///home/ana/Mis%20Proyectos/guia.pdf", true},
        {"javascript:alert(1)", false},
        {"ftp://example.org/a", false},
        {"smb://server/share", false},
        {"/home/ana/guia.pdf", false},
        {"https://", false},
        {"", false},
    };
    // Declared before the loop because the Shell() calls below are recorded in its Opened list.
    TRecordingShell shell;
    for (const auto& [url, openable] : cases) {
        EXPECT_EQ(IsOpenableURL(url), openable) << url;
        EXPECT_EQ(Shell().OpenURL(url), openable) << url;
    }
    // Of the nine addresses only the first three pass, so a refused one must leave no record as
    // well as return false.
    EXPECT_EQ(shell.Opened.size(), 3u);
}

TEST(VolumesTest, RemovableMountsFromTheMountTable) {
    // In each line the third field is the device number, the fourth the root inside the file
    // system and the fifth the mount point, where \040 is an octal escape for a space.
    const QByteArray mountInfo =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "40 22 8:17 / /media/ana/FOTOS\\040VERANO rw,nosuid shared:20 - vfat /dev/sdb1 rw\n"
        "41 22 8:17 /DCIM /home/ana/dcim rw shared:20 - vfat /dev/sdb1 rw\n"  // a bind mount of a folder
        "42 22 11:0 / /media/ana/DISCO rw shared:21 - iso9660 /dev/sr0 ro\n"
        "43 22 0:5 / /proc rw - proc proc rw\n"
        "broken line\n";
    // Both callbacks are keyed by device number, so the bind mount also counts as removable here;
    // its root /DCIM, not /, is what sets it apart from the line before.
    const auto removable = [](const QString& ADevice) { return ADevice == "8:17" || ADevice == "11:0"; };
    const auto label = [](const QString& ADevice) { return ADevice == "8:17" ? QString("FOTOS VERANO") : QString(); };
    const std::vector<TVolume> volumes = ParseRemovableMounts(mountInfo, removable, label);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].Path, "/media/ana/FOTOS VERANO");
    EXPECT_EQ(volumes[0].Label, "FOTOS VERANO");
    EXPECT_EQ(volumes[1].Path, "/media/ana/DISCO");

    TFolderVolumes folders(std::vector<TVolume>{TVolume{"/tmp/disco1", "UNO"}});
    ASSERT_EQ(Volumes().Removable().size(), 1u);
    EXPECT_EQ(Volumes().Removable()[0].Label, "UNO");
}

TEST(NetStateTest, TheProbeAnswersUnlessATestSetsTheState) {
    bool answer = true;
    // The probe holds a reference to the local answer, so a later assignment shows at the next
    // question.
    SetOnlineProbe([&answer] { return answer; });
    EXPECT_TRUE(NetState().IsOnline());
    answer = false;
    EXPECT_FALSE(NetState().IsOnline());
    {
        // While this object lives its true hides the probe's false; the probe answers again after
        // the block.
        TFixedNetState fixed(true);
        EXPECT_TRUE(NetState().IsOnline());
        EXPECT_EQ(fixed.Questions(), 1);
    }
    EXPECT_FALSE(NetState().IsOnline());
    // Clearing the probe also drops the reference to answer before that local ends; with no probe
    // the state reads as offline.
    SetOnlineProbe(nullptr);
    EXPECT_FALSE(NetState().IsOnline());
}

}  // namespace
}  // namespace brv
