// The 100-page photo book of the benchmarks that lay out or render a demo product: 500 generated photos, a
// style of inner-page templates of 4 to 6 photos for product 1 of the demo catalogue, and the process's
// processors limited to a count.
#pragma once

#include "catalog/EntityManager.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "core/ObjectStorage.Types.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Parallel.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sched.h>

namespace brv::bench {

inline constexpr int kPhotos = 500;

// A photo with a little texture; every fifth one portrait.
inline void WritePhoto(const QString& AFileName, int AIndex, int ALong, int AShort) {
    const bool portrait = AIndex % 5 == 4;
    TIEBitmap picture(portrait ? AShort : ALong, portrait ? ALong : AShort, ie24RGB);
    uint32_t seed = 12345 + AIndex;
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            row[3 * x] = uint8_t((x / 24 + noise + AIndex) & 0xFF);
            row[3 * x + 1] = uint8_t((y / 16 + noise) & 0xFF);
            row[3 * x + 2] = uint8_t(((x + y) / 40 + noise) & 0xFF);
        }
    }
    TImageEnIO io(&picture);
    io.Params().JPEG_Quality = 90;
    io.Params().JPEG_CromaSubsampling = ioJPEG_HIGH;
    TFileStreamEx file(AFileName, fmCreate);
    io.SaveToStream(file, ioJPEG);
}

inline QStringList WritePhotos(const QString& AFolder, int ALong, int AShort) {
    QDir().mkpath(AFolder);
    QStringList result;
    for (int i = 0; i < kPhotos; ++i) {
        result << QDir(AFolder).filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    }
    TParallel::For(0, kPhotos - 1, [&](int i) { WritePhoto(result[i], i, ALong, AShort); });
    return result;
}

// Inner-page templates of 4, 5 and 6 photos (one page, category 4), with their catalogue rows, and a style
// that lays them out with the demo book's first and last pages: about 5 photos on each of the 98 inner
// pages.
inline QString WriteStyle(const QString& AFolder) {
    QString items;
    const int counts[] = {4, 5, 6};
    for (int n : counts) {
        TLayout layout;
        layout.SetWidth(2000);
        layout.SetHeight(2000);
        layout.Pages().push_back({0, 0, 2000, 2000});
        layout.Categories().push_back(4);
        for (int i = 0; i < n; ++i) {
            auto box = std::make_unique<TLFrameBox>();
            const int column = i % 2;
            const int row = i / 2;
            const int rows = (n + 1) / 2;
            box->SetBoundRect({100 + column * 920, 100 + row * 1800 / rows, 900 + column * 920,
                               60 + (row + 1) * 1800 / rows});
            layout.Layers().Add(std::move(box));
        }
        const QString name = QStringLiteral("Layouts\\Banco\\%1-fotos.lay").arg(n);
        const QString path = InstallFolder + QStringLiteral("/Layouts/Banco/%1-fotos.lay").arg(n);
        QDir().mkpath(QFileInfo(path).path());
        TLayoutWriter().SaveToFile(path, layout);
        CatalogueManager->Connection().Execute(
            QStringLiteral("INSERT OR REPLACE INTO FileResources (ID, Name, FileSize, ContentFileCommit) "
                           "VALUES (?, ?, 1, 0)"),
            {29000 + n, name});
        items += QStringLiteral("<Item Name='%1-fotos' File='%2'/>").arg(n).arg(name);
    }
    const QString style = QDir(AFolder).filePath(QStringLiteral("banco.xml"));
    QFile file(style);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("<Estilo><Name>Banco</Name><Motor>v2</Motor><Category>4</Category>"
                              "<RatioMin>4</RatioMin><RatioMax>6</RatioMax><NumberOfPages>100</NumberOfPages>"
                              "<FixNumberOfPages>2</FixNumberOfPages><FixNumberOfFrames>2</FixNumberOfFrames>"
                              "<R3>false</R3><Layouts>"
                              "<Item Name='primera' File='Layouts\\Fotolibro20x20\\primera-pagina.lay'/>"
                              "<Item Name='ultima' File='Layouts\\Fotolibro20x20\\ultima-pagina.lay'/>%1"
                              "</Layouts></Estilo>")
                   .arg(items)
                   .toUtf8());
    return style;
}

// Limits the process to the first ACount processors of AAll; answers how many it got.
inline int UseProcessors(const cpu_set_t& AAll, int ACount) {
    const cpu_set_t all = AAll;
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < ACount; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &set);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof set, &set);
    return ProcessorCount();
}

}  // namespace brv::bench
