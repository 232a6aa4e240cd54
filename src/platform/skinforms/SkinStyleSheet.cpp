/*
 * Reads a style sheet file as UTF-8 and sets it on the one QApplication, which must exist before
 * either function is called.
 */
#include "platform/skinforms/SkinStyleSheet.h"

#include "rtl/Exceptions.h"

#include <QApplication>
#include <QFile>

namespace brv {

void ApplyStyleSheet(const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    }
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void ClearStyleSheet() {
    qApp->setStyleSheet(QString());
}

}  // namespace brv
