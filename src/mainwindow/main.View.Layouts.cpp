// The window's part of layout templates and the item library (main.Layouts.h holds the commands): "Save
// Layout As" with the area picker and the save dialog, and the three commands that add a picture to the
// user's library. Also the side bars' items that are dropped onto the canvas and carried out by other parts
// of the window: product options, backgrounds and the transformation into another product.
#include "catalog/Entities.h"
#include "designer/SelectArea.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.Layouts.h"
#include "mainwindow/main.Transform.h"
#include "mainwindow/main.View.h"
#include "skin/CreateNewNode.h"
#include "skin/YesMessage.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>

namespace brv {

QString ChooseImageFile(QWidget* AParent) {
    QFileDialog dialog(AParent, QStringLiteral("Abrir imagen"), PicturesFolder,
                       QStringLiteral("Imágenes (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Dialogs().Execute(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

void TmainView::CreateLayoutCommands() {
    FLayoutCommands = std::make_unique<TLayoutCommands>(FModel);
    TLayoutCommands& commands = *FLayoutCommands;
    commands.EditMode = brv::EditMode;
    commands.ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    commands.PickArea = [this](TSheet& ASheet, TLayoutOptions& AOptions, TRect& AArea) {
        TSelectAreaDlg dialog(this);
        TSelectArea& area = dialog.Area();
        area.SaveFrameMask = AOptions.SaveFrameMask;
        area.SaveImageBox = AOptions.SaveImageBox;
        area.TrimFrameBox = AOptions.TrimFrameBox;
        area.TrimTextBox = AOptions.TrimTextBox;
        area.IncludeImageBox = AOptions.IncludeImageBox;
        dialog.SetSheet(&ASheet);
        if (Dialogs().Execute(dialog) != mrOk) {
            return false;
        }
        AOptions = {area.SaveFrameMask, area.SaveImageBox, area.TrimFrameBox, area.TrimTextBox,
                    area.IncludeImageBox};
        AArea = dialog.ActiveArea();
        return true;
    };
    commands.AskLayoutFileName = [this]() -> QString {
        const QString folder = UserDataFolder + QStringLiteral("/Layouts");
        QDir().mkpath(folder);
        QFileDialog dialog(this, QStringLiteral("Guardar plantilla"), folder,
                           QStringLiteral("Plantillas (*.lay);;Todos los archivos (*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("lay"));
        if (Dialogs().Execute(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return QString();
        }
        return dialog.selectedFiles().constFirst();
    };
    commands.AskPictureFile = [this] { return ChooseImageFile(this); };
    commands.AskItemFileName = [this](TKindItem AKind) -> QString {
        TSaveItemAsDlg dialog(this);
        dialog.Product = Product();
        dialog.KindItem = AKind;
        dialog.Category = QString();
        dialog.XMLFile = UserDataFolder + QStringLiteral("/Biblioteca.xml");
        dialog.ParentName = QStringLiteral("Biblioteca");
        QDir().mkpath(UserDataFolder);
        if (dialog.Execute() != mrOk) {
            return QString();
        }
        return dialog.FileName();
    };

    auto bind = [this](const char* AName, const std::function<void()>& ACommand) {
        if (QAction* action = FindAction(QString::fromLatin1(AName))) {
            BindCommand(action, ACommand);
        }
    };
    bind("ActionSaveLayoutAs", [this] { FLayoutCommands->SaveLayoutAs(); });
    bind("ActionAddClipart", [this] { FLayoutCommands->SaveItemAs(kiClipart); });
    bind("ActionAddMask", [this] { FLayoutCommands->SaveItemAs(kiMask); });
    bind("ActionAddBackground", [this] { FLayoutCommands->SaveItemAs(kiBackground); });
}

TLayoutCommands& TmainView::LayoutCommands() {
    return *FLayoutCommands;
}

void TmainView::CreateSideBarDrops() {
    TCanvasDrops& drops = *FDrops;
    // The side bars' product options and backgrounds do on the canvas what a click on them does.
    drops.ApplyProductOption = [this](TCustomEntity* AOption) { Stocker2ItemSelected(AOption, nullptr); };
    drops.ApplyBackground = [this](TBackground* ABackground) { Stocker2ItemSelected(ABackground, nullptr); };
    drops.TransformProject = [this](int AProduct) {
        FTransformCommand->TransformProject(AProduct, nullptr);
        BuildRecentFileListMenu();
    };
}

}  // namespace brv
