// The floor of the start-up bench: a bare Qt program that opens one window and, once the window has painted,
// writes "painted" to the file named by its argument, as the program writes its first paint to its run log.
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class TFloorWindow : public QWidget {
public:
    explicit TFloorWindow(QString AMarkerFile) : FMarkerFile(std::move(AMarkerFile)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        if (!FPainted) {
            FPainted = true;
            QTimer::singleShot(0, this, [this] {
                QFile marker(FMarkerFile);
                if (marker.open(QIODevice::Append)) {
                    marker.write("painted\n");
                }
            });
        }
    }

private:
    QString FMarkerFile;
    bool FPainted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TFloorWindow window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("floor.txt"));
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
