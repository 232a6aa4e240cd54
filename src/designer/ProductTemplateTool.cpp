/*
 * Turns the typed ids and the chosen kind into a product template file. Create checks its input,
 * finds the product and the optional paper size in CatalogueManager, gets the path from
 * TargetFileName and hands everything to CreateProductTemplate. The position of a caption in
 * KindCaptions is the AKind number that Create expects, so the two have to stay in step.
 */
#include "designer/ProductTemplateTool.h"

#include "catalog/EntityManager.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.ProductTemplate.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

#include <QDir>

namespace brv {

QStringList TProductTemplateTool::KindCaptions() {
    // The inspector's captions are English, like the rest of it.
    return {QStringLiteral("Album: first and last page alone"),
            QStringLiteral("Album with a two-page cover"),
            QStringLiteral("Album with a centred outside cover"),
            QStringLiteral("One panel per sheet"),
            QStringLiteral("Two panels per sheet"),
            QStringLiteral("Three panels per sheet"),
            QStringLiteral("Four panels per sheet"),
            QStringLiteral("Prints: one page per sheet, no colour"),
            QStringLiteral("One page with a bleed photo box")};
}

QString TProductTemplateTool::TargetFileName(TProduct& AProduct, const QString& AProjectsFolder) {
    if (TFileResource* file = AProduct.Template()) {
        return file->FileName();
    }
    // The id is padded to four digits and longer ids are kept whole: 37 gives Product0037.Qrv,
    // 12345 gives Product12345.Qrv.
    return QDir(AProjectsFolder)
        .filePath(QStringLiteral("Product%1.Qrv").arg(AProduct.ID(), 4, 10, QLatin1Char('0')));
}

QString TProductTemplateTool::Create(const QString& AIDText, const QString& APaperSizeText, int AKind,
                                     const QString& AProjectsFolder) {
    Assert(AKind >= 0 && AKind <= 8, QStringLiteral("LayerInfo: no template kind chosen"));
    const int id = StrToInt(AIDText.trimmed());
    // A typed 0 counts as no paper size, just like an empty text.
    const int paperID = APaperSizeText.trimmed().isEmpty() ? 0 : StrToInt(APaperSizeText.trimmed());
    TProduct* product = CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(id) : nullptr;
    if (product == nullptr) {
        throw Exception(QStringLiteral("No existe el producto %1 en el catálogo.").arg(id));
    }
    // CatalogueManager needs no second null check, as a product can only have been found through
    // it.
    TProductPaperSize* paper = paperID != 0 ? CatalogueManager->Find<TProductPaperSize>(paperID) : nullptr;
    const QString target = TargetFileName(*product, AProjectsFolder);
    CreateProductTemplate(*product, paper, AKind, target);
    return target;
}

QString TProductTemplateTool::Create(const QString& AIDText, const QString& APaperSizeText, int AKind) {
    return Create(AIDText, APaperSizeText, AKind, ProjectsFolder);
}

}  // namespace brv
