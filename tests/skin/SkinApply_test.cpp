// Applying the skin to forms: which nodes a form takes and in which order, how child nodes find their
// objects, what the values set, and what happens with names that find nothing.
// test-main: gui
#include "skin/SkinInterface.h"

#include "dunmarro/maindefs.h"
#include "skin/QelPanels.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {

// Serves as the form the tests skin. A test builds nodes with Node and Children, passes them
// through a pack file with Open, calls Load on a form such as this one and reads the outcome back
// as plain Qt properties. Child nodes are matched against the object names set here, so a widget
// without one could not be addressed. Q_OBJECT gives the class its own name in the meta-object;
// without it Qt would report QDialog.
class TBaseTestDlg : public QDialog {
    Q_OBJECT

public:
    TBaseTestDlg() {
        // Button and Other sit inside Panel, Edit and Picture directly on the form, so both depths
        // can be addressed. The Qt parent owns each widget, so nothing is deleted by hand.
        Panel = new QWidget(this);
        Panel->setObjectName(QStringLiteral("Panel"));
        Button = new QPushButton(QStringLiteral("design"), Panel);
        Button->setObjectName(QStringLiteral("Button"));
        Other = new QPushButton(Panel);
        Other->setObjectName(QStringLiteral("Other"));
        Edit = new QLineEdit(this);
        Edit->setObjectName(QStringLiteral("Edit"));
        Picture = new QLabel(this);
        Picture->setObjectName(QStringLiteral("Picture"));
    }
    QWidget* Panel;
    QPushButton* Button;
    QPushButton* Other;
    QLineEdit* Edit;
    QLabel* Picture;
};

// Adds nothing but a second class name, one inheritance step below the base form. Without Q_OBJECT
// its meta-object would still say TBaseTestDlg and the two levels could not be told apart.
class TDerivedTestDlg : public TBaseTestDlg {
    Q_OBJECT
};

namespace {

// Nodes and values built in code, written to a file and opened as the program opens its pack.
struct TValue {
    int ID;
    // One of the sdt codes. It picks the setter in Node and is stored as the declared type, so it
    // may deliberately disagree with what the attribute expects.
    int Type;
    QVariant Data;
};

// Builds one node: values first, then children, each in the order given. Children are moved in, so
// the caller's vector is left with empty pointers.
std::unique_ptr<TSkinControl> Node(const QString& AName, std::initializer_list<TValue> AValues,
                                   std::vector<std::unique_ptr<TSkinControl>> AChildren = {}) {
    auto node = std::make_unique<TSkinControl>();
    node->SetName(AName);
    for (const TValue& v : AValues) {
        auto p = std::make_unique<TSkinProperty>();
        // IDs are 16 bits and type codes 8 bits, so larger numbers given in a test would be cut
        // here.
        p->SetID(uint16_t(v.ID));
        p->SetDataType(uint8_t(v.Type));
        if (v.Type == sdtString) {
            p->SetAsString(v.Data.toString());
        } else if (v.Type == sdtBoolean) {
            p->SetAsBoolean(v.Data.toBool());
        } else if (v.Type == sdtColor) {
            p->SetAsColor(v.Data.toUInt());
        } else if (v.Type == sdtBitmap) {
            // The image is a local of this branch, so the pointer handed over is valid only during
            // the call.
            const QImage image = v.Data.value<QImage>();
            p->SetAsBitMap(&image);
        } else {
            // Every type without a branch of its own is stored as an integer.
            p->SetAsInteger(v.Data.toInt());
        }
        node->Properties().Add(std::move(p));
    }
    for (auto& child : AChildren) {
        node->Controls().Add(std::move(child));
    }
    return node;
}

// An initializer list would have to copy its elements, which unique_ptr forbids, so the nodes
// arrive as a parameter pack and are moved one by one. The comma fold runs left to right, which
// keeps the written order.
template <class... T>
std::vector<std::unique_ptr<TSkinControl>> Children(T... AChildren) {
    std::vector<std::unique_ptr<TSkinControl>> list;
    (list.push_back(std::move(AChildren)), ...);
    return list;
}

class SkinApply : public ::testing::Test {
protected:
    // Saves the tree and opens the file again, so a test sees what survived the pack format and
    // not the objects it built. The name is fixed: a second call within one test overwrites the
    // first pack.
    std::unique_ptr<TSkinInterface> Open(TSkin& ASkin, bool AMemoryOptimize = false) {
        const QString name = FDir.filePath(QStringLiteral("Brevane.dat"));
        ASkin.SaveToFile(name);
        return std::make_unique<TSkinInterface>(name, AMemoryOptimize);
    }
    // The directory is removed with the fixture, after the locals of the test body are gone, so a
    // pack stays on disk as long as the interface that reads it.
    QTemporaryDir FDir;
};

// The derived form takes the base node first and its own second: the title ends as "Derived",
// while the width of 300, set only by the base node, remains.
TEST_F(SkinApply, FormTakesItsClassNodesBaseFirst) {
    TSkin skin;
    // Carries the class name with its leading T. It comes first in the list, yet the title must
    // come from the next node, whose name lacks the T and differs from the class name in case.
    skin.Items().Add(Node(QStringLiteral("TBaseTestDlg"), {{8, sdtString, QStringLiteral("prefixed")}}));
    skin.Items().Add(Node(QStringLiteral("BASETESTDLG"), {{8, sdtString, QStringLiteral("Base")}, {4, sdtInteger, 300}}));
    skin.Items().Add(Node(QStringLiteral("basetestdlg"), {{4, sdtInteger, 999}}));  // only the first counts
    skin.Items().Add(Node(QStringLiteral("derivedtestdlg"), {{8, sdtString, QStringLiteral("Derived")}}));
    auto skinInterface = Open(skin);

    TBaseTestDlg base;
    skinInterface->Load(&base);
    EXPECT_EQ(base.windowTitle(), QStringLiteral("Base"));
    EXPECT_EQ(base.width(), 300);

    TDerivedTestDlg derived;
    skinInterface->Load(&derived);
    EXPECT_EQ(derived.windowTitle(), QStringLiteral("Derived"));
    EXPECT_EQ(derived.width(), 300);

    QDialog plain;  // a form of no class of ours has no node
    plain.setWindowTitle(QStringLiteral("plain"));
    skinInterface->Load(&plain);
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("plain"));
}

// The nodes for Panel and Button are nested as the widgets are, whereas the node for Other stands
// at the form's top level although the widget lives inside Panel. Both ways must find their
// target, whatever the case of the name.
TEST_F(SkinApply, ChildNodesFindControlsNestedAndFlat) {
    TSkin skin;
    skin.Items().Add(Node(
        QStringLiteral("BaseTestDlg"), {},
        Children(Node(QStringLiteral("panel"), {{2, sdtInteger, 7}, {3, sdtInteger, 9}},
                      Children(Node(QStringLiteral("BUTTON"), {{8, sdtString, QStringLiteral("Nested")},
                                                             {13, sdtString, QStringLiteral("Tip")}}))),
                 Node(QStringLiteral("Other"), {{8, sdtString, QStringLiteral("Flat")}, {6, sdtBoolean, false}}),
                 Node(QStringLiteral("Edit"), {{9, sdtString, QStringLiteral("typed")}, {15, sdtString, QStringLiteral("True")}}))));
    auto skinInterface = Open(skin);
    TBaseTestDlg form;
    skinInterface->Load(&form);
    EXPECT_EQ(form.Panel->pos(), QPoint(7, 9));
    EXPECT_EQ(form.Button->text(), QStringLiteral("Nested"));
    EXPECT_EQ(form.Button->toolTip(), QStringLiteral("Tip"));
    EXPECT_EQ(form.Other->text(), QStringLiteral("Flat"));
    EXPECT_FALSE(form.Other->isEnabled());
    EXPECT_EQ(form.Edit->text(), QStringLiteral("typed"));
    // The flag was stored as the text "True", not as a boolean, and still takes effect.
    EXPECT_TRUE(form.Edit->isReadOnly());
}

// Font values may stand on the node itself, as for Button, or in a child node named Font, as for
// Edit. Font and Margins name parts of a widget here, not child widgets.
TEST_F(SkinApply, FontsMarginsColoursVisibilityAndPictures) {
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    TSkin skin;
    skin.Items().Add(Node(
        QStringLiteral("BaseTestDlg"), {},
        Children(Node(QStringLiteral("Button"), {{10, sdtInteger, -20}, {11, sdtString, QStringLiteral("DejaVu Sans")}},
                      Children(Node(QStringLiteral("Font"), {{12, sdtColor, 0x00332211u}}),
                               Node(QStringLiteral("Margins"), {{2, sdtInteger, 4}, {3, sdtInteger, 6}, {4, sdtInteger, 50}, {5, sdtInteger, 60}}))),
                 Node(QStringLiteral("Other"), {{7, sdtBoolean, false}, {19, sdtColor, 0x0000FF00u}, {4, sdtString, QStringLiteral("x")}}),
                 Node(QStringLiteral("Edit"), {}, Children(Node(QStringLiteral("Font"), {{10, sdtInteger, -17}}))),
                 Node(QStringLiteral("Picture"), {{258, sdtBitmap, picture}}))));
    auto skinInterface = Open(skin);
    TBaseTestDlg form;
    // Starting from 80 shows that the width was really set to 0 and not merely skipped.
    form.Other->resize(80, 30);
    skinInterface->Load(&form);
    // The stored height is -20; its magnitude becomes the pixel size.
    EXPECT_EQ(form.Button->font().pixelSize(), 20);
    EXPECT_EQ(form.Button->font().family(), QStringLiteral("DejaVu Sans"));
    // The lowest byte is red: 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
    EXPECT_EQ(form.Button->palette().color(QPalette::ButtonText), QColor(0x11, 0x22, 0x33));
    // Within Margins, IDs 2 and 3 give left and top; the 50 and 60 under IDs 4 and 5 do not become
    // right and bottom.
    EXPECT_EQ(form.Button->contentsMargins(), QMargins(4, 6, 0, 0));
    EXPECT_EQ(form.Edit->font().pixelSize(), 17);
    // The form is never shown, so isVisible would be false for each widget. isHidden is true here
    // only after an explicit hide.
    EXPECT_TRUE(form.Other->isHidden());
    EXPECT_EQ(form.Other->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(form.Other->width(), 0);  // a width stored as text reads as 0
    ASSERT_EQ(form.Picture->pixmap().size(), QSize(5, 4));
    EXPECT_EQ(form.Picture->pixmap().toImage().pixel(0, 0), qRgb(1, 2, 3));
}

// Under Columns, "0" and "2" are taken as indexes, "b" matches the header text B regardless of
// case, and "5" lies beyond the three columns and changes nothing.
TEST_F(SkinApply, CollectionItemsByIndexOrDisplayName) {
    TSkin skin;
    skin.Items().Add(Node(
        QStringLiteral("BaseTestDlg"), {},
        Children(Node(QStringLiteral("Grid"), {},
                      Children(Node(QStringLiteral("Columns"), {},
                                    Children(Node(QStringLiteral("0"), {{8, sdtString, QStringLiteral("Uno")}}),
                                             Node(QStringLiteral("2"), {{4, sdtInteger, 77}}),
                                             Node(QStringLiteral("b"), {{8, sdtString, QStringLiteral("Dos")}}),
                                             Node(QStringLiteral("5"), {{8, sdtString, QStringLiteral("fuera")}}))))),
                 Node(QStringLiteral("Empty"), {},
                      Children(Node(QStringLiteral("Columns"), {}, Children(Node(QStringLiteral("0"), {{4, sdtInteger, 9}}))))))));
    auto skinInterface = Open(skin);
    TBaseTestDlg form;
    auto* grid = new QTableWidget(1, 3, &form);
    grid->setObjectName(QStringLiteral("Grid"));
    // Creates the header items; without them there would be no text for "b" to match.
    grid->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto* empty = new QTableWidget(&form);
    empty->setObjectName(QStringLiteral("Empty"));
    skinInterface->Load(&form);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Uno"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Dos"));
    EXPECT_EQ(grid->columnWidth(2), 77);
    // Index 0 does not exist in a table without columns, and applying the node must not create it.
    EXPECT_EQ(empty->columnCount(), 0);
}

// The bad nodes come before the Button node, so its new text proves that Load carries on after
// each failure.
TEST_F(SkinApply, UnknownNamesAndWrongValuesAreLoggedAndPassedOver) {
    const QString logName = FDir.filePath(QStringLiteral("run.log"));
    CreateRunLog(logName);
    TSkin skin;
    skin.Items().Add(Node(QStringLiteral("BaseTestDlg"), {},
                          Children(Node(QStringLiteral("NoSuchButton"), {{8, sdtString, QStringLiteral("x")}}),
                                   Node(QStringLiteral("Picture"), {{258, sdtInteger, 1}}),
                                   Node(QStringLiteral("Button"), {{8, sdtString, QStringLiteral("Still applied")}}))));
    auto skinInterface = Open(skin);
    TBaseTestDlg form;
    skinInterface->Load(&form);
    EXPECT_EQ(form.Button->text(), QStringLiteral("Still applied"));
    // The log is read straight after Load, so its entries must have reached the file by then.
    QFile log(logName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("has nothing named \"NoSuchButton\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("This Atty is not a Bitmap ID=258 DataType=1"))) << text.toStdString();
}

TEST_F(SkinApply, MemoryOptimisedBitmapsLiveOnlyWhileApplied) {
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    TSkin skin;
    skin.Items().Add(Node(QStringLiteral("BaseTestDlg"), {}, Children(Node(QStringLiteral("Picture"), {{258, sdtBitmap, picture}}))));
    auto skinInterface = Open(skin, true);
    // A borrowed pointer into the tree owned by the interface, valid while skinInterface lives.
    TSkinProperty* stored = skinInterface->Skin()->Items().Items(0)->Controls().Items(0)->Properties().ItemsID(258);
    EXPECT_FALSE(stored->Loaded());
    TBaseTestDlg form;
    skinInterface->Load(&form);
    EXPECT_EQ(form.Picture->pixmap().size(), QSize(2, 2));
    // Load decoded the bitmap and released it again; the label's pixmap outlives that.
    EXPECT_FALSE(stored->Loaded());
    // An ID that is not in the pack yields null, not an exception.
    EXPECT_EQ(skinInterface->LoadResourceByID(42), nullptr);
}

TEST_F(SkinApply, MissingFileLeavesAnEmptySkinAndMalformedFallsBack) {
    TSkinInterface missing(FDir.filePath(QStringLiteral("none.dat")), false);
    TBaseTestDlg form;
    missing.Load(&form);
    EXPECT_EQ(missing.Skin()->Items().Count(), 0);

    QFile bad(FDir.filePath(QStringLiteral("Brevane.dat")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The header gives the root ID 0x8000 and a length of 8, but only four bytes follow, starting
    // with the ID 0xFFFF.
    bad.write(QByteArray::fromHex("008008000000ffff0000"));
    bad.close();
    EXPECT_THROW(TSkinInterface(bad.fileName(), false), ESkinError);
    // Takes the folder, not the file, and reports the refusal by returning false where the
    // constructor throws. The global interface still exists afterwards, holding an empty skin.
    EXPECT_FALSE(InitializeSkin(FDir.path()));
    ASSERT_NE(SkinInterface, nullptr);
    EXPECT_EQ(SkinInterface->Skin()->Items().Count(), 0);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    // Undoes InitializeSkin, whose global would otherwise stay behind for later tests.
    FinalizeSkin();
}

}  // namespace
}  // namespace brv

#include "SkinApply_test.moc"
