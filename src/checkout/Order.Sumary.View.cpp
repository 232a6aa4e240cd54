/*
 * Shows two checkout pages: the bill with its acceptance box, and a page of conditions with a box
 * of its own. When the bill page shows, it forgets the prices it knew and runs the builder against
 * its price map; whatever the map lacks is fetched in a request, after which the bill is built
 * again and put in the grid. The grid's height is fitted after each filled build and each resize,
 * and the painted rule below it follows. An order has to be set before the bill page shows, since
 * without one no bill is built.
 */
#include "checkout/Order.Sumary.View.h"

#include "core/HTTPUtils.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "skin/TaskDialogEx.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace brv {

namespace {

const QColor kLightGrey(0xCC, 0xCC, 0xCC);

// The web site's pages, on the site of its login form.
QString SitePage(const char* APath) {
    // A path that begins with a slash replaces the whole path of the login address, so only the
    // site part of that address is kept. Without a login address the result is empty.
    return URLWebSiteLogin.isEmpty() ? QString()
                                     : QUrl(URLWebSiteLogin).resolved(QUrl(QString::fromLatin1(APath))).toString();
}

// Both parts end up in rich text, so they are escaped: a "<" or "&" would otherwise be read as
// markup. Filling both places in one call also keeps a percent sign in the address from being
// taken for a place marker.
QString Link(const QString& AURL, const QString& AText) {
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(AURL.toHtmlEscaped(), AText.toHtmlEscaped());
}

}  // namespace

void ShowAgreementNeeded() {
    ShowTaskDialogEx(GetResourceString(15838), 0, mbOK);
}

// ---- the bill ---------------------------------------------------------------------------------------------

namespace {

// The list's least height, that of the page's design.
constexpr int kGridHeight = 200;

}  // namespace

TOrderSumaryView::TOrderSumaryView(QWidget* AParent) : TOrderStepForm(AParent) {
    // The log calls this page TPayOrderDlg, while its object name is OrderSumaryView; search the
    // log for the former.
    WriteLog(QStringLiteral("TPayOrderDlg.FormCreate()"), 0);
    setObjectName(QStringLiteral("OrderSumaryView"));
    setWindowTitle(GetResourceString(6483));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 12, 16, 0);
    auto* top = new QHBoxLayout();
    FCustomerNameLbl = new QLabel(this);
    FCustomerNameLbl->setObjectName(QStringLiteral("CustomerNameLbl"));
    // The name is customer data, so it is shown as typed; a label left to detect the format could
    // read markup in it.
    FCustomerNameLbl->setTextFormat(Qt::PlainText);
    FInfoLbl = new QLabel(this);
    FInfoLbl->setObjectName(QStringLiteral("InfoLbl"));
    FInfoLbl->setTextFormat(Qt::PlainText);
    FInfoLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(FCustomerNameLbl, 1);
    top->addWidget(FInfoLbl, 1);
    page->addLayout(top);

    FGrid = new QTableWidget(0, 3, this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setShowGrid(false);
    FGrid->setFrameShape(QFrame::NoFrame);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A vertical bar that is always there keeps the width for the columns the same whether or not
    // the rows fit. With the horizontal bar off, the columns' 375 + 54 + 150 = 579 pixels have to
    // fit the page, as the user gets no bar to reach the rest.
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setColumnWidth(0, 375);
    FGrid->setColumnWidth(1, 54);
    FGrid->setColumnWidth(2, 150);
    FGrid->setFixedHeight(kGridHeight);
    FGrid->setStyleSheet(QStringLiteral("QTableWidget { background: white; gridline-color: #CCCCCC; }"));
    page->addWidget(FGrid);
    page->addSpacing(14);

    auto* title = new QLabel(QStringLiteral("Política de Privacidad"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    page->addWidget(title);
    auto* notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("HTMLabel1"));
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::RichText);
    // The label does not open links itself; it reports the click, and the handler below passes the
    // address to the host. The host is looked up at the moment of the click, and without one
    // nothing happens.
    notice->setOpenExternalLinks(false);
    notice->setText(QStringLiteral("El responsable de sus datos es la cadena de laboratorios a la que hace su "
                                   "pedido. Los usamos solo para preparar, enviar y facturar sus pedidos. "
                                   "Más información en nuestra ") +
                    Link(SitePage("/privacidad/politica-privacidad"), QStringLiteral("política de privacidad")) + QStringLiteral("."));
    connect(notice, &QLabel::linkActivated, this, [this](const QString& AURL) {
        if (TCustomOrderView* host = Host()) {
            host->OpenURL(AURL);
        }
    });
    page->addWidget(notice);

    auto* agreeRow = new QHBoxLayout();
    // A check box cannot show rich text, so the sentence is split: the box carries its first words
    // and a label beside it carries the links. A click on the label therefore does not change the
    // tick.
    FAgreeCheckBox = new QCheckBox(QStringLiteral("Acepto la"), this);
    FAgreeCheckBox->setObjectName(QStringLiteral("AgreeCheckBox"));
    auto* links = new QLabel(Link(SitePage("/privacidad/politica-privacidad"), QStringLiteral("política de privacidad")) +
                                 QStringLiteral(" y las ") +
                                 Link(SitePage("/privacidad/contrato-prestacion-servicios"), QStringLiteral("condiciones de compra")),
                             this);
    links->setTextFormat(Qt::RichText);
    connect(links, &QLabel::linkActivated, this, [this](const QString& AURL) {
        if (TCustomOrderView* host = Host()) {
            host->OpenURL(AURL);
        }
    });
    agreeRow->addWidget(FAgreeCheckBox);
    agreeRow->addWidget(links, 1);
    page->addLayout(agreeRow);
    page->addStretch(1);

    auto* nav = new QVBoxLayout();
    page->addLayout(nav);
    FNav = MakeNavPanel(this, GetResourceString(6490), GetResourceString(6491), [this] { OkBtnClick(); },
                        [this] { CancelBtnClick(); });
}

TOrderSumaryView::~TOrderSumaryView() {
    WriteLog(QStringLiteral("TPayOrderDlg.FormDestroy()"), 0);
}

void TOrderSumaryView::FormShow() {
    WriteLog(QStringLiteral("TPayOrderDlg.FormShow()"), 0);
    // The prices are asked for again each time the bill shows.
    FPrices.clear();
    BuildBill();
    FNav.CancelBtn->show();
}

// Fills the grid at once if all prices are known, otherwise in two passes. With two albums asking
// for "A,B" and "C", the first pass finds neither, notes both and is thrown away; the request
// fetches both lists, and the second pass finds them and reaches the grid.
void TOrderSumaryView::BuildBill() {
    if (Order() == nullptr) {
        return;
    }
    // A build answered from the price tiers known learns which are missing; they are asked for off the
    // window's thread, and the bill is built again once they are in. A failed or cancelled request goes back
    // to the page the bill was asked from.
    auto missing = std::make_shared<QStringList>();
    // This callback stays in the builder after the method returns, so the list of missing codes is
    // shared rather than a local variable that would be gone by then.
    FBuilder.PriceMatrix = [this, missing](const QString& ACodes) {
        const auto known = FPrices.find(ACodes);
        if (known != FPrices.end()) {
            return known->second;
        }
        missing->append(ACodes);
        // An empty list lets the build carry on, so one pass can note the codes of several albums
        // instead of stopping at the first.
        return TPriceItemList();
    };
    std::optional<TBill> built;
    try {
        built = FBuilder.Build(*Order());
    } catch (...) {
        // A build that lacked prices may have failed for that very reason, so its error is dropped
        // and the build repeated once the prices are in. With nothing missing the error is real
        // and goes to the caller.
        if (missing->isEmpty()) {
            throw;
        }
    }
    if (!missing->isEmpty()) {
        auto fetched = std::make_shared<std::map<QString, TPriceItemList>>();
        RunRequestStep(
            nullptr, false, QStringLiteral("Consultando los precios…"),
            [missing, fetched] {
                // This part works on the two shared containers only and leaves the page and its
                // price map alone, because it does not run on the window's thread.
                for (const QString& codes : *missing) {
                    (*fetched)[codes] = GetPriceMatrix(codes);
                }
            },
            [this, fetched] {
                // The prices must be in the map before the rebuild, or it would find the same
                // codes missing and ask for them again.
                FPrices.insert(fetched->begin(), fetched->end());
                BuildBill();
                return false;
            },
            [this] { GoPrevious(); });
        return;
    }
    // Here no price was missing and the build did not throw, so there is a bill to read.
    const TBill& bill = *built;
    FCustomerNameLbl->setText(bill.CustomerName);
    FInfoLbl->setText(bill.Info);
    FGrid->clearContents();
    FGrid->setRowCount(static_cast<int>(bill.Rows.size()));
    for (int r = 0; r < static_cast<int>(bill.Rows.size()); ++r) {
        // The totals are recognised by position alone: of five rows, the one with index 4 gets the
        // grey background.
        const bool totals = r + 1 == static_cast<int>(bill.Rows.size());
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(bill.Rows[static_cast<size_t>(r)].Cells[static_cast<size_t>(c)]);
            const Qt::Alignment horizontal = c == 0 ? Qt::AlignLeft : c == 1 ? Qt::AlignHCenter : Qt::AlignRight;
            item->setTextAlignment(horizontal | Qt::AlignVCenter);
            item->setBackground(totals ? kLightGrey : QColor(Qt::white));
            // The table takes ownership of the item and deletes it when the contents are cleared
            // for the next build.
            FGrid->setItem(r, c, item);
        }
    }
    // The rows have to be in place first, since the fit adds up their heights.
    FitGrid();
}

void TOrderSumaryView::FitGrid() {
    int lines = 2 * FGrid->frameWidth();
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        lines += FGrid->rowHeight(r);
    }
    // The layout's minimum height includes the grid at its present fixed height, so taking that
    // off leaves what the other controls need.
    const int others = layout()->minimumSize().height() - FGrid->height();
    const int room = height() - others;
    // With a room of 400, rows of 350 give a grid of 350, rows of 600 give 400 and the rest
    // scrolls, and rows of 120 give the least height of 200. That least height also wins when the
    // room is smaller than 200.
    FGrid->setFixedHeight(std::max(kGridHeight, std::min(lines, room)));
    // The rule under the grid is painted by the page itself, so the page has to be repainted when
    // the grid's height changes.
    update();
}

void TOrderSumaryView::resizeEvent(QResizeEvent* AEvent) {
    TOrderStepForm::resizeEvent(AEvent);
    FitGrid();
}

// Has a side effect: without the tick it shows the message before answering false, so call it only
// when the customer tries to go on.
bool TOrderSumaryView::CheckAgreement() {
    if (FAgreeCheckBox->isChecked()) {
        return true;
    }
    ShowAgreementNeeded();
    return false;
}

void TOrderSumaryView::OkBtnClick() {
    // A click is ignored while the page's lock count is above zero; the cancel button follows the
    // same rule.
    if (LockCount() > 0) {
        return;
    }
    RunStep(FNav.OkBtn, false, [this] { return CheckAgreement(); });
}

void TOrderSumaryView::CancelBtnClick() {
    if (LockCount() > 0) {
        return;
    }
    GoPrevious();
}

void TOrderSumaryView::paintEvent(QPaintEvent* AEvent) {
    TOrderStepForm::paintEvent(AEvent);
    QPainter painter(this);
    // The rule under the list follows its height.
    const int y = FGrid->geometry().bottom() + 7;
    // The rectangle includes both corner points, so the rule is three pixels high: a grid whose
    // bottom is at 300 gives rows 307 to 309. Its ends are fixed at 16, the page's left margin,
    // and 624, whatever the window's width.
    painter.fillRect(QRect(QPoint(16, y), QPoint(624, y + 2)), kLightGrey);
}

// ---- the agreement ----------------------------------------------------------------------------------------

TOrderAgreementView::TOrderAgreementView(QWidget* AParent) : TOrderStepForm(AParent) {
    WriteLog(QStringLiteral("TOrderAlbumAgreementFrm.FormCreate()"), 0);
    setObjectName(QStringLiteral("OrderAgreementView"));
    setWindowTitle(QStringLiteral("Condiciones del pedido"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 0);
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("Agreement"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral(
        "<p>El pedido se guarda en un soporte extraíble que usted lleva a su tienda. La tienda lo envía al "
        "laboratorio, le confirma el precio y le avisa cuando el pedido está listo para recoger.</p>"
        "<p>Compruebe el proyecto antes de grabarlo: el laboratorio lo produce tal como usted lo ha "
        "diseñado.</p>"));
    page->addWidget(text);
    FAgree = new QCheckBox(QStringLiteral("Entiendo las condiciones"), this);
    FAgree->setObjectName(QStringLiteral("Agree"));
    page->addWidget(FAgree);
    page->addStretch(1);
    FNav = MakeNavPanel(this, GetResourceString(6490), GetResourceString(6491), [this] { OkBtnClick(); },
                        [this] { CancelBtnClick(); });
}

TOrderAgreementView::~TOrderAgreementView() {
    WriteLog(QStringLiteral("TOrderAlbumAgreementFrm.FormDestroy()"), 0);
}

void TOrderAgreementView::FormShow() {
    WriteLog(QStringLiteral("TOrderAlbumAgreementFrm.FormShow()"), 0);
    // This is also true while a child such as the box has the focus, so the focus then moves from
    // the child to the page.
    if (!hasFocus()) {
        setFocus();
    }
}

// The box is read at the click and the page moves on directly, without the lock check and step
// runner that the bill page uses.
void TOrderAgreementView::OkBtnClick() {
    if (FAgree->isChecked()) {
        GoNext();
    } else {
        ShowAgreementNeeded();
    }
}

void TOrderAgreementView::CancelBtnClick() {
    GoPrevious();
}

}  // namespace brv
