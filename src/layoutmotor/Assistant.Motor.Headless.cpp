#include "layoutmotor/Assistant.Motor.Headless.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "layoutmotor/Assistant.Motor.Factory.h"
#include "layoutmotor/Assistant.Motor.ProductTemplate.h"
#include "layoutmotor/Assistant.Motor.Summary.h"
#include "platform/imagepack/IEFileFormats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace brv {

QStringList LayoutPhotoFiles(const QString& AFolder) {
    QStringList result;
    const QDir dir(AFolder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (IEFileFormatGetInfoByName(name).has_value()) {
            result << dir.filePath(name);
        }
    }
    return result;
}

QJsonObject RunHeadlessLayout(const THeadlessLayout& ARun) {
    TProduct* product = CatalogueManager->Find<TProduct>(ARun.Product);
    if (product == nullptr) {
        throw Exception(QStringLiteral("No hay ningún producto %1 en el catálogo").arg(ARun.Product));
    }
    QString styleFile = ARun.Style;
    if (!QFile::exists(styleFile) && FileResourceExists(styleFile)) {
        styleFile = GetFileResourceFileName(styleFile);
    }
    pugi::xml_document style;
    if (!style.load_file(QFile::encodeName(styleFile).constData(), pugi::parse_default, pugi::encoding_utf8)) {
        throw Exception(QStringLiteral("No se puede leer el estilo %1").arg(styleFile));
    }
    const QString motorName = AssistantMotorName(style.document_element());
    const std::unique_ptr<TCustomAssistant> motor = CreateAssistant(style.document_element(), styleFile);
    if (motor == nullptr) {
        throw Exception(QStringLiteral("El motor \"%1\" no está disponible en esta orden").arg(motorName));
    }
    motor->SetProduct(product);
    // The paper size the template is made on is the run's, as the wizard gives the motor the one chosen: the
    // print motor sizes each sheet from it.
    TProductPaperSize* paper = product->PaperSizes().Count() > 0 ? product->PaperSizes().Default() : nullptr;
    motor->SetProductPaperSize(paper);
    // A calendar starts with the coming January: one made now is mostly for the next year.
    if (auto* calendar = dynamic_cast<TAssistantCalendar*>(motor.get())) {
        calendar->SetDate(EncodeDate(YearOf(Date()) + 1, 1, 1));
    }

    QString templateFile = ARun.Template;
    if (templateFile.isEmpty() && product->Template() != nullptr) {
        templateFile = product->Template()->FileName();
    }
    if (templateFile.isEmpty()) {
        templateFile =
            QDir(UserDataFolder)
                .filePath(QStringLiteral("Product%1.Qrv").arg(ARun.Product, 4, 10, QLatin1Char('0')));
        CreateProductTemplate(*product, paper, ARun.TemplateKind, templateFile);
        if (ARun.TemplateKind == 0) {
            SetBookPageCategories(templateFile);
        }
    }
    motor->SetTemplateFileName(templateFile);

    Frames::TFrameList photos;
    for (const QString& file : ARun.Photos) {
        photos.Add(std::make_unique<Frames::TFrame>(file));
    }
    motor->SetFrames(photos);
    if (ARun.Pages) {
        motor->SetNumberOfPages(*ARun.Pages);
    }
    const uint32_t seed = ARun.Seed ? *ARun.Seed : TMotorRandom::ClockSeed();
    motor->SetSeed(seed);

    motor->Start();
    motor->WaitFor();
    if (motor->FatalException()) {
        throw Exception(motor->FatalExceptionMessage());
    }
    // The run's work file becomes the output: committed, forced to disk once and renamed into place (copied
    // when the output is on another file system). Until then the motor owns it and deletes it on a failure.
    // An earlier project at the output is replaced by that move alone: when it fails, the earlier one stays.
    const QString temporary = motor->Storage()->FileName();
    motor->Storage()->MoveToFile(ARun.Out);
    std::unique_ptr<TCustomAlbumStorage> storage(motor->Storage());
    motor->SetAlbum(nullptr);
    storage.reset();
    if (QFileInfo(temporary).absoluteFilePath() != QFileInfo(ARun.Out).absoluteFilePath()) {
        QFile::remove(temporary);
    }

    TLayoutRun run;
    run.Motor = motorName;
    run.Seed = seed;
    run.Product = ARun.Product;
    run.Style = motor->Name();
    run.Photos = ARun.Photos;
    run.Layouts = motor->AppliedLayouts();
    run.Message = motor->Message();
    return LayoutSummary(ARun.Out, run);
}

}  // namespace brv
