// bench_edit [folder]: the latency of one edit of the main window on a generated project of 40 sheets with
// 240 photo boxes (each with its own photo kept in the project): a photo box of the current sheet is moved
// and the move is committed as the window commits a gesture on the canvas (the layer's picture drawn, the
// sheet's thumbnail drawn again, the changed objects appended as a release, the undo point). 200 edits over
// the sheets; the median, the 99th percentile and the worst, next to the same edits waiting for the
// release's flush and to the store's bare release of the same move (the baseline), all in the same run.
#include "BenchProject.h"
#include "mainwindow/main.Model.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brv;
using namespace brv::bench;

namespace {

constexpr int kEdits = 200;

struct TFigures {
    double Median = 0;
    double P99 = 0;
    double Worst = 0;
};

TFigures Figures(std::vector<double> AValues) {
    std::sort(AValues.begin(), AValues.end());
    const size_t p99 = std::min(AValues.size() - 1, (AValues.size() * 99 + 99) / 100 - 1);
    return {AValues[AValues.size() / 2], AValues[p99], AValues.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/brv-bench-XXXXXX"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString project = folder + QStringLiteral("/libro.Qrv");
    QDir().mkpath(folder + QStringLiteral("/fotos"));
    QElapsedTimer setup;
    setup.start();
    WriteProject(project, folder + QStringLiteral("/fotos"), true);
    std::printf("project: %d sheets, %d photo boxes, %.1f MB (set up in %.1f s)\n", kSheets,
                kSheets * kBoxesPerSheet, QFileInfo(project).size() / 1e6, setup.elapsed() / 1e3);

    // The window's edit: the move committed as a gesture of the canvas; once as the window does it (the
    // release's flush in the background), once waiting for the flush as the store's bare release does.
    const auto edits = [&](bool background) {
        std::vector<double> times;
        TMainModel model;
        model.SetProject(std::make_unique<TCustomAlbumStorage>(project));
        model.Project()->SetReleaseInBackground(background);
        for (int i = 0; i < kEdits; ++i) {
            model.SetSheet(model.Sheets()->Get((i * 7) % kSheets));
            // The canvas shows the sheet before the user touches it: its layers' pictures are loaded.
            for (TLayer* shown : *model.Layers()) {
                shown->Bitmap();
            }
            TLayer* layer = model.Layers()->Get(i % kBoxesPerSheet);
            QElapsedTimer timer;
            timer.start();
            layer->Offset(i % 2 == 0 ? 10 : -10, 0);
            model.LayerChanged(layer, TMainModel::lcMoved);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        model.ReleaseProject();
        return times;
    };
    const std::vector<double> windowEdits = edits(true);
    const std::vector<double> waitingEdits = edits(false);
    // The baseline: the same moves as bare releases of the store.
    std::vector<double> releases;
    {
        TCustomAlbumStorage store(project);
        TSheetList* sheets = store.Album()->Sheets();
        for (int i = 0; i < kEdits; ++i) {
            TLayer* layer = sheets->Get((i * 7) % kSheets)->Layers()->Get(i % kBoxesPerSheet);
            layer->BoundRect();
            QElapsedTimer timer;
            timer.start();
            layer->Offset(i % 2 == 0 ? 10 : -10, 0);
            store.Save(true);
            releases.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    const TFigures edit = Figures(windowEdits);
    const TFigures waiting = Figures(waitingEdits);
    const TFigures release = Figures(releases);
    const auto print = [](const char* name, const TFigures& f) {
        std::printf("%-50s median %8.3f ms   99th percentile %8.3f ms   worst %8.3f ms\n", name, f.Median,
                    f.P99, f.Worst);
    };
    print("edit (move a photo box, commit the gesture)", edit);
    print("edit waiting for the release's flush", waiting);
    print("baseline (the store's release of the move)", release);
    std::printf("%-50s median %8.2f      99th percentile %8.2f      worst %8.2f\n", "ratio (edit / baseline)",
                edit.Median / release.Median, edit.P99 / release.P99, edit.Worst / release.Worst);
    return 0;
}
