// A layout motor run without windows, as the headless layout command and the layout benchmark make it: the
// style's motor on a product and a list of photos, the project written to a file and described by the run's
// summary (Assistant.Motor.Summary.h). The catalogue (CatalogueManager with its resource installer) must be
// open; the run's temporary project goes to UserDataFolder's "tmp" folder and is deleted at the end.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace brv {

struct THeadlessLayout {
    int Product = 0;
    // A style settings file by path, or by its catalogue name.
    QString Style;
    // The photo files, in the order the motor takes them.
    QStringList Photos;
    // The project file written.
    QString Out;
    // The seed of the run's random choices; from the clock when unset.
    std::optional<uint32_t> Seed;
    // Overrides the style's page count.
    std::optional<int> Pages;
    // The product template; when empty the product's own, and for a product without one a template of
    // TemplateKind made in UserDataFolder (kind 0 with the page categories of the demo photo books: 3 the
    // first page, 4 the inner pages, 5 the last).
    QString Template;
    int TemplateKind = 0;
};

// The picture files of a folder, in name order.
QStringList LayoutPhotoFiles(const QString& AFolder);

// Runs the motor the style names and answers the summary; a calendar motor starts with the coming January.
// A failed run, an unknown product, an unreadable style or a motor this build lacks raise an Exception with
// the message.
QJsonObject RunHeadlessLayout(const THeadlessLayout& ARun);

}  // namespace brv
