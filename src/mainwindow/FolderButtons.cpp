/*
 * Builds a column of shortcut buttons on a dialog, each paired with a function that yields its
 * folder. The folder is looked up on the click, not while the buttons are built, so a later change
 * of ProjectsFolder or of the disk is seen.
 */
#include "mainwindow/FolderButtons.h"

#include "dunmarro/maindefs.h"

#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace brv {

void MakeFolderButtons(QWidget* AForm, const std::function<void(const QString& AFolder)>& AShowFolder) {
    const struct {
        const char* Name;
        const char* Caption;
        std::function<QString()> Folder;
    } buttons[] = {
        {"DesktopBtn", "Escritorio",
         [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }},
        {"MyDocumentsBtn", "Documentos",
         [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }},
        {"MyProjectsBtn", "Proyectos", [] { return ProjectsFolder; }},
    };
    // Tops step by 36 with a height of 28: 48, 84, 120.
    int top = 48;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.Caption), AForm);
        button->setObjectName(QString::fromLatin1(b.Name));
        button->setGeometry(16, top, 108, 28);
        button->setAutoDefault(false);
        // The lambda holds its own copies, because buttons and AShowFolder are gone or may be gone
        // by the click.
        QObject::connect(button, &QPushButton::clicked, AForm, [folder = b.Folder, AShowFolder] {
            const QString path = folder();
            if (!path.isEmpty() && QFileInfo(path).isDir()) {
                AShowFolder(path);
            }
        });
        top += 36;
    }
}

}  // namespace brv
