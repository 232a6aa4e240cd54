/*
 * Describes a finished project as JSON by opening its file again and walking the sheets in index
 * order. The run's values give the motor, seed and template names, while the stored layers show
 * which photos ended up in boxes. Each sheet's data is copied into its JSON entry before the
 * store's resources are released for the next sheet.
 */
#include "layoutmotor/Assistant.Motor.Summary.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

namespace brv {

QJsonObject LayoutSummary(const QString& AProject, const TLayoutRun& ARun) {
    TCustomAlbumStorage store;
    store.LoadFromFile(AProject, true);
    // Only the layers' places and photos are read: their pictures stay in the file.
    store.SetPreview(true);
    TAlbum* album = store.Album();
    QJsonArray sheets;
    int used = 0;
    // Both sides are compared as absolute paths, so a photo given by a relative path still matches
    // a box that names it in full.
    QSet<QString> given;
    for (const QString& photo : ARun.Photos) {
        given.insert(QFileInfo(photo).absoluteFilePath());
    }
    TSheetList* list = album->Sheets();
    for (int i = 0; i < list->Count(); ++i) {
        TSheet* sheet = list->Get(i);
        QJsonArray pages;
        for (TPage* page : *sheet->Pages()) {
            pages.append(page->Number());
        }
        QJsonArray photos;
        TLayerList* layers = sheet->Layers();
        for (int j = 0; j < layers->Count(); ++j) {
            auto* box = dynamic_cast<TFrameBox*>(layers->Get(j));
            if (box == nullptr) {
                continue;
            }
            // The name is read first: reading it loads the box, which FrameRef does not.
            const QString name = box->Name();
            // A listed name is not enough: a box without a frame reference is left out.
            if (given.contains(QFileInfo(name).absoluteFilePath()) && box->FrameRef() != nullptr) {
                photos.append(QFileInfo(name).fileName());
            }
        }
        // Boxes are counted, not distinct files: one photo in two boxes adds 2.
        used += static_cast<int>(photos.size());
        QJsonObject entry{{QStringLiteral("sheet"), i},
                          {QStringLiteral("pages"), pages},
                          {QStringLiteral("layers"), layers->Count()},
                          {QStringLiteral("photos"), photos}};
        const auto layout = ARun.Layouts.find(i);
        // A sheet without an applied template keeps the key, with a JSON null as its value.
        entry.insert(QStringLiteral("layout"),
                     layout != ARun.Layouts.end() ? QJsonValue(layout->second) : QJsonValue());
        sheets.append(entry);
        store.FreeResources();
    }
    return {{QStringLiteral("motor"), ARun.Motor},
            {QStringLiteral("seed"), static_cast<qint64>(ARun.Seed)},
            {QStringLiteral("product"), ARun.Product},
            {QStringLiteral("style"), ARun.Style},
            {QStringLiteral("photos"), static_cast<int>(ARun.Photos.size())},
            {QStringLiteral("photosUsed"), used},
            {QStringLiteral("numberOfPages"), album->NumberOfPages()},
            {QStringLiteral("message"), ARun.Message},
            {QStringLiteral("sheets"), sheets}};
}

}  // namespace brv
