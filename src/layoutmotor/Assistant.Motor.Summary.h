// The summary of a layout motor run, as the headless layout command writes it: the motor and its seed, and
// for every sheet of the finished project its page numbers, its layer count, the layout template it got and
// the run's photos in its photo boxes (file names without folder, in layer order; a print's photo box, which
// covers its sheet as a background does, counts as well). The project is read back from
// its file, so the summary shows what was stored.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

namespace brv {

struct TLayoutRun {
    QString Motor;
    uint32_t Seed = 0;
    int Product = 0;
    QString Style;
    // The photo files handed to the motor.
    QStringList Photos;
    // Sheet index -> name of the layout template the motor applied.
    std::map<int, QString> Layouts;
    QString Message;
};

// Reads the project file AProject (read-only) and describes it with the run's values.
QJsonObject LayoutSummary(const QString& AProject, const TLayoutRun& ARun);

}  // namespace brv
