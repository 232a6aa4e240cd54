// The shortcut buttons of the project dialogs: desktop, documents and projects folder, one under the other
// on the dialog's left. A button shows its folder only when the folder exists.
#pragma once

#include <functional>

class QString;
class QWidget;

namespace brv {

void MakeFolderButtons(QWidget* AForm, const std::function<void(const QString& AFolder)>& AShowFolder);

}  // namespace brv
