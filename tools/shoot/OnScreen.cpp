#include "Fixtures.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace brv::shoot {

namespace {

// Pixels by which a caption's lines may exceed its height, or two widgets' rectangles overlap, without a
// stroke of text being cut or covered: the leading of a line and the border of a button.
constexpr int kSlack = 4;

QString Describe(const QWidget& AWidget) {
    const QString name = AWidget.objectName().isEmpty() ? QString::fromLatin1(AWidget.metaObject()->className())
                                                        : AWidget.objectName();
    return name;
}

// A field that shows a value the user does not type.
const QLineEdit* ShownValue(const QWidget& AWidget) {
    const auto* edit = qobject_cast<const QLineEdit*>(&AWidget);
    return edit != nullptr && edit->isReadOnly() ? edit : nullptr;
}

QString Text(const QWidget& AWidget) {
    if (const QLineEdit* edit = ShownValue(AWidget)) {
        return edit->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&AWidget)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&AWidget)) {
        return label->text();
    }
    return {};
}

QString RectText(const QRect& ARect) {
    return QStringLiteral("%1x%2+%3+%4").arg(ARect.width()).arg(ARect.height()).arg(ARect.x()).arg(ARect.y());
}

// Whether AWidget lies in the viewport of a scroll area below AWindow, where being cut off is scrolling.
bool Scrolled(const QWidget& AWidget, const QWidget& AWindow) {
    for (const QWidget* w = AWidget.parentWidget(); w != nullptr && w != &AWindow; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(w) != nullptr) {
            return true;
        }
    }
    return false;
}

// The caption of a button or a label that does not fit its widget, or an empty text.
QString CutCaption(const QWidget& AWidget) {
    const QString text = Text(AWidget);
    if (text.trimmed().isEmpty()) {
        return {};
    }
    if (const QLineEdit* edit = ShownValue(AWidget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QMargins margins = edit->textMargins();
        // The line edit keeps a margin of 2 pixels on either side of its text.
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
                         margins.left() - margins.right() - 4;
        const int width = edit->fontMetrics().horizontalAdvance(text);
        return width > room + 1 ? QStringLiteral("needs %1 px of width, has %2").arg(width).arg(room) : QString();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&AWidget)) {
        const QRect inside = label->contentsRect();
        if (label->wordWrap() || Qt::mightBeRichText(text)) {
            const int needed = label->heightForWidth(inside.width());
            return needed > inside.height() + kSlack ? QStringLiteral("needs %1 px of height, has %2")
                                                        .arg(needed)
                                                        .arg(inside.height())
                                                : QString();
        }
        const QFontMetrics metrics(label->font());
        const QStringList lines = text.split(QLatin1Char('\n'));
        int width = 0;
        for (const QString& line : lines) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        const int height = metrics.height() * int(lines.size());
        if (width > inside.width() + 1) {
            return QStringLiteral("needs %1 px of width, has %2").arg(width).arg(inside.width());
        }
        // The line height holds the font's leading, which a label may lose without losing a stroke.
        if (height > inside.height() + kSlack) {
            return QStringLiteral("needs %1 px of height, has %2").arg(height).arg(inside.height());
        }
        return {};
    }
    const auto* button = qobject_cast<const QAbstractButton*>(&AWidget);
    if (const auto* tool = qobject_cast<const QToolButton*>(button);
        tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
        return {};
    }
    if (qobject_cast<const QCheckBox*>(button) != nullptr || qobject_cast<const QRadioButton*>(button) != nullptr) {
        const int needed = button->sizeHint().width();
        return needed > button->width() + kSlack
                   ? QStringLiteral("needs %1 px of width, has %2").arg(needed).arg(button->width())
                   : QString();
    }
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    const QFontMetrics metrics(button->font());
    int width = 0;
    for (const QString& line : plain.split(QLatin1Char('\n'))) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    if (!button->icon().isNull()) {
        width += button->iconSize().width() + 4;
    }
    // The room for the caption inside the button's border and padding, as its style draws it.
    int room = button->width() - 4;
    if (qobject_cast<const QPushButton*>(button) != nullptr) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    // A button's caption is drawn centred in its room; two pixels beyond it are the advance's own spacing.
    return width > room + 2 ? QStringLiteral("needs %1 px of width, has %2").arg(width).arg(room) : QString();
}

}  // namespace

QString FrameOutsideScreen(const QWidget& AWindow) {
    const QScreen* screen = AWindow.screen();
    const QRect frame = AWindow.frameGeometry();
    if (screen == nullptr || screen->geometry().contains(frame)) {
        return {};
    }
    return QStringLiteral("%1: the window with its frame (%2) does not fit the screen (%3)")
        .arg(Describe(AWindow), RectText(frame), RectText(screen->geometry()));
}

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize(1024, 768);
}

std::unique_ptr<QWidget> AsTheWizardShowsIt(std::unique_ptr<QWidget> APage) {
    // The wizard's window holds the page in its client area; it has no frame and covers the screen.
    auto host = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    host->setObjectName(QStringLiteral("AssistantDlg"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        host->setGeometry(screen->geometry());
    }
    APage->hide();
    APage->setParent(host.get());
    APage->setGeometry(host->rect());
    APage.release()->show();
    host->show();
    return host;
}

namespace {

// The part of a widget the user sees, in the window's coordinates: a panel laid over a part of the window
// hides what lies under it. A window not shown yet has no visible region; there the whole widget counts.
QRegion SeenRegion(const QWidget& AWidget, QWidget& AWindow) {
    const QRegion seen = AWidget.isVisible() ? AWidget.visibleRegion() : QRegion(AWidget.rect());
    return seen.translated(AWidget.mapTo(&AWindow, QPoint(0, 0)));
}

}  // namespace

QStringList LookAtWindow(QWidget& AWindow) {
    QStringList faults;
    const QString window = Describe(AWindow);
    const QRect inWindow = AWindow.rect();
    const QList<QWidget*> children = AWindow.findChildren<QWidget*>();
    QList<QWidget*> shown;
    for (QWidget* child : children) {
        if (!child->isVisibleTo(&AWindow) || child->isWindow() || Scrolled(*child, AWindow)) {
            continue;
        }
        if (qobject_cast<QLabel*>(child) == nullptr && qobject_cast<QAbstractButton*>(child) == nullptr &&
            ShownValue(*child) == nullptr) {
            continue;
        }
        shown << child;
        const QRect at(child->mapTo(&AWindow, QPoint(0, 0)), child->size());
        const QString what = QStringLiteral("%1 %2 \"%3\"").arg(window, Describe(*child), Text(*child).left(40));
        if (!inWindow.contains(at)) {
            faults << QStringLiteral("%1: cut by the window (%2 in %3)").arg(what, RectText(at), RectText(inWindow));
        } else {
            // Cut by a parent that is smaller than the widget.
            const QRect clipped = child->visibleRegion().boundingRect();
            if (!child->visibleRegion().isEmpty() && clipped != child->rect() && child->parentWidget() != nullptr &&
                !child->parentWidget()->rect().contains(child->geometry())) {
                faults << QStringLiteral("%1: cut by its parent %2").arg(what, Describe(*child->parentWidget()));
            }
        }
        const QString cut = CutCaption(*child);
        if (!cut.isEmpty()) {
            faults << QStringLiteral("%1: caption cut, %2").arg(what, cut);
        }
    }
    // Buttons and captions that overlap one another.
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            // A caption laid over a picture is drawn so on purpose.
            const bool buttons =
                qobject_cast<QAbstractButton*>(a) != nullptr && qobject_cast<QAbstractButton*>(b) != nullptr;
            if (a->isAncestorOf(b) || b->isAncestorOf(a) ||
                (!buttons && (Text(*a).isEmpty() || Text(*b).isEmpty()))) {
                continue;
            }
            const QRegion ra = SeenRegion(*a, AWindow);
            const QRegion rb = SeenRegion(*b, AWindow);
            if (ra.intersects(rb)) {
                const QRect common = ra.intersected(rb).boundingRect();
                if (common.width() > kSlack && common.height() > kSlack) {
                    faults << QStringLiteral("%1: %2 \"%3\" and %4 \"%5\" overlap (%6)")
                                  .arg(window, Describe(*a), Text(*a).left(30), Describe(*b), Text(*b).left(30),
                                       RectText(common));
                }
            }
        }
    }
    return faults;
}

}  // namespace brv::shoot
