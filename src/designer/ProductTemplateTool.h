// The designer's making of a product's template from the catalogue: the product whose id is typed, one of
// its paper sizes when its id is typed too, and one of the nine kinds of template (CreateProductTemplate).
// The target is the product's own template file when it has one, else "Product%.4d.Qrv" in the projects
// folder; the album shown in the inspector is neither read nor changed.
#pragma once

#include <QString>
#include <QStringList>

namespace brv {

class TProduct;

class TProductTemplateTool {
public:
    // The captions of the nine kinds, in kind order.
    static QStringList KindCaptions();
    // The file the template of AProduct is written to.
    static QString TargetFileName(TProduct& AProduct, const QString& AProjectsFolder);
    // Makes the template; the file written. AKind -1 (none chosen) is an assertion failure. A text that is
    // not a whole number raises before any file is touched (an empty paper size counts as none), and so
    // does an id that names no catalogue product.
    static QString Create(const QString& AIDText, const QString& APaperSizeText, int AKind,
                          const QString& AProjectsFolder);
    // The same in the program's projects folder.
    static QString Create(const QString& AIDText, const QString& APaperSizeText, int AKind);
};

}  // namespace brv
