// A catalogue test with every entity class registered: the shipped catalogue as working copy, Spanish texts,
// and verbs that add rows and read stored values back.
#pragma once

#include "CatalogueFixture.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "rtl/Format.h"

namespace brv {

class TEntityTest : public ::testing::Test {
protected:
    TEntityTest() { Start(); }
    ~TEntityTest() override { Stop(); }

    // A new catalogue manager on the same working copy: every entity is read again.
    void Restart() {
        Stop();
        Start();
    }

    TEntityManager& Manager() { return *CatalogueManager; }
    void Sql(const QString& ASQL, const TSQLParams& AParams = {}) {
        Manager().Connection().Execute(ASQL, AParams);
    }
    QVariant Scalar(const QString& ASQL, const TSQLParams& AParams = {}) {
        const auto row = Manager().Connection().Query(ASQL, AParams);
        return row->IsEmpty() ? QVariant() : row->Row(0)[0];
    }
    // The SQL type of a stored value ("null", "integer", "text", ...).
    QString TypeOf(const QString& ATable, const QString& AColumn, int AID) {
        return Scalar(QStringLiteral("SELECT typeof(%1) FROM %2 WHERE ID=?").arg(AColumn, ATable), {AID})
            .toString();
    }
    template <class T>
    T* Find(int AID) {
        return Manager().Find<T>(AID);
    }
    static int Packed(int AClassID, int AID) { return AClassID << 24 | AID; }

    TCatalogueFolders F;

private:
    void Start() {
        InitEntityManager();
        UserLanguage = 3082;
        StringTable().SetLanguageID(0);  // texts of this test's catalogue
        FormatSettings = TFormatSettings::Create(QStringLiteral("es_ES"));
    }
    void Stop() {
        delete CatalogueManager;
        CatalogueManager = nullptr;
    }
};

}  // namespace brv
